// A page's shared document reached from Node over the collaboration socket, as another program
// (a newer client, another tool) reaches it: it writes document JSON into the document by name,
// whatever this editor knows, and reads the document back as JSON.
import { HocuspocusProvider, HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import * as Y from 'yjs';
import { WebSocketPolyfill } from './collabHarness.mjs';

const FIELD = 'default';
const CARRIED_MARKS = 'carriedMarks';

/** Connects to the page's shared document and resolves once the first sync is done. */
export async function openSharedDocument(collabUrl, pageId, token, waitMs = 15000) {
  const doc = new Y.Doc();
  const socket = new HocuspocusProviderWebsocket({ url: collabUrl, WebSocketPolyfill });
  const provider = new HocuspocusProvider({ websocketProvider: socket, name: pageId, document: doc, token });
  await until('the shared document synced', () => provider.isSynced, waitMs);
  const fragment = doc.getXmlFragment(FIELD);
  return {
    doc,
    fragment,
    /** Replaces the whole document by `json`, in one change. */
    write(json) {
      doc.transact(() => {
        fragment.delete(0, fragment.length);
        fragment.insert(0, (json.content ?? []).flatMap(toShared));
      });
    },
    /** Adds blocks after the last one. */
    append(blocks) {
      fragment.insert(fragment.length, blocks.flatMap(toShared));
    },
    read: () => ({ type: 'doc', content: fragment.toArray().flatMap(fromShared) }),
    /** Resolves once the service has every change made here. */
    sent: () => until('the shared document sent', () => !provider.hasUnsyncedChanges, waitMs),
    close() {
      provider.destroy();
      socket.destroy();
      doc.destroy();
    },
  };
}

async function until(what, condition, waitMs) {
  const end = Date.now() + waitMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

const formats = (marks) => Object.fromEntries((marks ?? []).map((m) => [m.type, m.attrs ?? {}]));

/** Text runs become one text; other nodes become elements, with the marks of inline ones carried. */
function toShared(node) {
  const el = new Y.XmlElement(node.type);
  const attrs = { ...node.attrs, ...(node.marks?.length ? { [CARRIED_MARKS]: node.marks } : {}) };
  for (const [key, value] of Object.entries(attrs)) if (value !== null) el.setAttribute(key, value);
  const children = [];
  let runs = [];
  const endRuns = () => {
    if (!runs.length) return;
    const t = new Y.XmlText();
    t.applyDelta(runs);
    children.push(t);
    runs = [];
  };
  for (const child of node.content ?? []) {
    if (child.type === 'text') runs.push({ insert: child.text, attributes: formats(child.marks) });
    else {
      endRuns();
      children.push(toShared(child));
    }
  }
  endRuns();
  el.insert(0, children);
  return el;
}

function fromShared(item) {
  if (item instanceof Y.XmlText) {
    return item.toDelta().map((d) => {
      const marks = Object.entries(d.attributes ?? {}).map(([type, attrs]) =>
        Object.keys(attrs ?? {}).length ? { type, attrs } : { type },
      );
      return { type: 'text', text: d.insert, ...(marks.length ? { marks } : {}) };
    });
  }
  const { [CARRIED_MARKS]: marks, ...attrs } = item.getAttributes();
  const content = item.toArray().flatMap(fromShared);
  return {
    type: item.nodeName,
    ...(Object.keys(attrs).length ? { attrs } : {}),
    ...(content.length ? { content } : {}),
    ...(marks?.length ? { marks } : {}),
  };
}
