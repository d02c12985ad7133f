// The editor during live collaboration before and when the session settles, with the real
// IndexedDB copy (over fake-indexeddb) and a stand-in for the service connection that the test
// syncs by hand.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router-dom';
import { getSchema, type JSONContent } from '@tiptap/core';
import type { Editor as TiptapEditor } from '@tiptap/react';
import { IndexeddbPersistence } from 'y-indexeddb';
import { yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import { Node as PmNode } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { Editor } from './Editor';
import { COLLAB_FIELD, documentExtensions } from './extensions';
import { EMPTY_DOC } from './fixtures';
import { seedIfEmpty } from './seed';

interface FakeProvider {
  document: Y.Doc;
  /** The service's copy arrives and the first sync completes. */
  sync(serviceCopy?: Uint8Array): void;
}

const live = vi.hoisted(() => ({ providers: [] as FakeProvider[] }));

vi.mock('@hocuspocus/provider', async () => {
  const { Awareness } = await import('y-protocols/awareness');
  const Yjs = await import('yjs');
  class HocuspocusProvider implements FakeProvider {
    isSynced = false;
    document: Y.Doc;
    awareness: InstanceType<typeof Awareness>;
    private handlers = new Map<string, Set<(arg: unknown) => void>>();
    constructor(options: { document: Y.Doc }) {
      this.document = options.document;
      this.awareness = new Awareness(options.document);
      live.providers.push(this);
    }
    on(event: string, handler: (arg: unknown) => void) {
      if (!this.handlers.has(event)) this.handlers.set(event, new Set());
      this.handlers.get(event)!.add(handler);
    }
    off(event: string, handler: (arg: unknown) => void) {
      this.handlers.get(event)?.delete(handler);
    }
    sync(serviceCopy?: Uint8Array) {
      if (serviceCopy) Yjs.applyUpdate(this.document, serviceCopy, this);
      this.isSynced = true;
      this.handlers.get('synced')?.forEach((h) => h({ state: true }));
    }
    destroy() {
      this.awareness.destroy();
    }
  }
  // The session's own connection; the service is never reached in these tests.
  class HocuspocusProviderWebsocket {
    intervals = { connectionChecker: null };
    configuration = { messageReconnectTimeout: 30_000 };
    status = 'disconnected';
    lastMessageReceived = 0;
    closeTries = 0;
    on() {}
    off() {}
    checkConnection() {}
    destroy() {}
  }
  return { HocuspocusProvider, HocuspocusProviderWebsocket, WebSocketStatus: { Connected: 'connected' } };
});

const schema = getSchema(documentExtensions());
const para = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const doc = (...texts: string[]): JSONContent => ({ type: 'doc', content: texts.map(para) });
const STORED = doc('Stored line');
const texts = (d: JSONContent) => (d.content ?? []).map((b) => (b.content ?? []).map((t) => t.text).join(''));

let pageCounter = 0;

async function until(what: string, condition: () => boolean): Promise<void> {
  const end = Date.now() + 5000;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await act(() => new Promise((r) => setTimeout(r, 10)));
  }
}

/** A shared-document state holding `content`, as another session left it. */
function copyOf(content: JSONContent): Uint8Array {
  const d = new Y.Doc();
  seedIfEmpty(d, schema, content);
  return Y.encodeStateAsUpdate(d);
}

async function storeLocalCopy(pageId: string, content: JSONContent): Promise<void> {
  const d = new Y.Doc();
  Y.applyUpdate(d, copyOf(content));
  const persistence = new IndexeddbPersistence(`ombry-page-${pageId}`, d);
  await persistence.whenSynced;
  await persistence.destroy();
}

async function open(initialContent: JSONContent | null, pageId = `page-${++pageCounter}`) {
  let editor: TiptapEditor | null = null;
  const onUpdate = vi.fn<(d: JSONContent) => void>();
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter>
        <Editor
          initialContent={initialContent}
          currentPageId={pageId}
          onUpdate={onUpdate}
          onEditorReady={(e) => (editor = e)}
        />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  await until(
    'the collaborative editor',
    () => !!editor && editor.extensionManager.extensions.some((e) => e.name === 'collaboration'),
  );
  const provider = live.providers.at(-1)!;
  return {
    onUpdate,
    provider,
    editor: () => editor!,
    type: (text: string) => act(() => void editor!.chain().focus('end').insertContent(text).run()),
    /** Syncs; the session settles once the local copy has loaded too, so wait for the sign of it. */
    settle: async (settled: () => boolean = () => true) => {
      act(() => provider.sync());
      await until('the session settled', settled);
      await act(() => new Promise((r) => setTimeout(r, 50)));
    },
    close: () => view.unmount(),
    shared: () =>
      PmNode.fromJSON(
        schema,
        yXmlFragmentToProsemirrorJSON(provider.document.getXmlFragment(COLLAB_FIELD)),
      ).toJSON() as JSONContent,
  };
}

/** Each test signed in, with its sessions and mounted editors gone afterwards. */
function signedInWithLiveSessions() {
  beforeEach(() => {
    localStorage.setItem('qv_access_token', 'token');
  });
  afterEach(() => {
    cleanup();
    live.providers.length = 0;
    localStorage.clear();
  });
}

describe('editor before and when the collaboration settles', { timeout: 30_000 }, () => {
  signedInWithLiveSessions();

  it('a new page: typing before the session settles is reported at once, and settling adds no report', async () => {
    const m = await open(EMPTY_DOC);
    m.type('Hello');
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    expect(texts(m.onUpdate.mock.calls[0][0])).toEqual(['Hello']);
    await m.settle();
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    m.type('!');
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Hello!']);
  });

  it('a stored page: typing over the still empty copy waits for the seed and is reported after it, the seed made like any other client’s', async () => {
    const m = await open(STORED);
    m.type('Early');
    expect(m.onUpdate).not.toHaveBeenCalled();
    await m.settle(() => m.onUpdate.mock.calls.length > 0);
    expect(texts(m.editor().getJSON())).toEqual(['Stored line', 'Early']);
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Stored line', 'Early']);
    // Another client that seeded the same stored content merges into one copy.
    const other = new Y.Doc();
    seedIfEmpty(other, schema, STORED);
    Y.applyUpdate(m.provider.document, Y.encodeStateAsUpdate(other), 'remote');
    expect(texts(m.shared())).toEqual(['Stored line', 'Early']);
  });

  it('a stored page closed before the session settled: the typing held back is reported with the stored content', async () => {
    const m = await open(STORED);
    m.type('Quick note');
    expect(m.onUpdate).not.toHaveBeenCalled();
    act(() => m.close());
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    expect(texts(m.onUpdate.mock.calls[0][0])).toEqual(['Stored line', 'Quick note']);
  });

  it('a stored page whose service copy is empty: the seed is shown and not reported, the next key is', async () => {
    const m = await open(STORED);
    await m.settle(() => texts(m.editor().getJSON())[0] === 'Stored line');
    expect(m.editor().getJSON()).toEqual(STORED);
    expect(m.onUpdate).not.toHaveBeenCalled();
    m.type('.');
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Stored line.']);
  });

  it.each<[string, JSONContent, number]>([
    ['holds what the stored content lacks: reported once', doc('Stored line', 'Unsaved'), 1],
    ['matches the stored content: not reported', STORED, 0],
  ])('a local copy that %s', async (_name, copy, reports) => {
    const pageId = `page-${++pageCounter}`;
    await storeLocalCopy(pageId, copy);
    const m = await open(STORED, pageId);
    await until('the local copy shown', () => texts(m.editor().getJSON()).length === copy.content!.length);
    expect(m.onUpdate).not.toHaveBeenCalled();
    await m.settle();
    await m.settle();
    expect(m.onUpdate).toHaveBeenCalledTimes(reports);
    if (reports) expect(m.onUpdate.mock.calls[0][0]).toEqual(copy);
  });

  it('typing on top of a local copy before settling is reported at once: nothing is seeded under it', async () => {
    const pageId = `page-${++pageCounter}`;
    await storeLocalCopy(pageId, doc('Copy'));
    const m = await open(STORED, pageId);
    await until('the local copy shown', () => texts(m.editor().getJSON())[0] === 'Copy');
    m.type(' more');
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Copy more']);
    await m.settle();
    expect(texts(m.shared())).toEqual(['Copy more']);
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
  });
});

describe('changes that arrive through the shared document', { timeout: 30_000 }, () => {
  signedInWithLiveSessions();

  /** Another device's session on the same shared document: its edits reach this one as updates. */
  function otherDevice(m: Awaited<ReturnType<typeof open>>) {
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(m.provider.document));
    other.on('update', (update: Uint8Array) => act(() => Y.applyUpdate(m.provider.document, update, m.provider)));
    const fragment = other.getXmlFragment(COLLAB_FIELD);
    return {
      append: (text: string) => {
        const paragraph = new Y.XmlElement('paragraph');
        paragraph.insert(0, [new Y.XmlText(text)]);
        fragment.insert(fragment.length, [paragraph]);
      },
      removeLast: () => fragment.delete(fragment.length - 1, 1),
      typeInFirst: (text: string) => ((fragment.get(0) as Y.XmlElement).get(0) as Y.XmlText).insert(0, text),
    };
  }

  const quietFor = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));

  it('a burst from another device is reported once, after it pauses, as the merged document', async () => {
    const m = await open(STORED);
    await m.settle(() => texts(m.editor().getJSON())[0] === 'Stored line');
    m.type(' here');
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    const other = otherDevice(m);
    other.append('From');
    other.typeInFirst('>');
    other.append('elsewhere');
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    await until('the merged document reported', () => m.onUpdate.mock.calls.length === 2);
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['>Stored line here', 'From', 'elsewhere']);
    await quietFor(900);
    expect(m.onUpdate).toHaveBeenCalledTimes(2);
  });

  it('a remote change that leaves the document as stored or as last reported is not reported', async () => {
    const m = await open(STORED);
    await m.settle(() => texts(m.editor().getJSON())[0] === 'Stored line');
    // Another client seeding the same stored content adds nothing to the document.
    const seedOfOther = new Y.Doc();
    seedIfEmpty(seedOfOther, schema, STORED);
    act(() => Y.applyUpdate(m.provider.document, Y.encodeStateAsUpdate(seedOfOther), m.provider));
    // A paragraph added and taken back elsewhere within one pause.
    const other = otherDevice(m);
    other.append('gone');
    other.removeLast();
    await quietFor(900);
    expect(m.onUpdate).not.toHaveBeenCalled();

    other.append('kept');
    await until('the addition reported', () => m.onUpdate.mock.calls.length === 1);
    other.append('brief');
    other.removeLast();
    await quietFor(900);
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Stored line', 'kept']);
  });

  it('content of types this editor does not know, arriving from another device, stays in the shared document and is reported whole', async () => {
    const m = await open(STORED);
    await m.settle(() => texts(m.editor().getJSON())[0] === 'Stored line');
    const first = m.editor();
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(m.provider.document));
    other.on('update', (update: Uint8Array) => act(() => Y.applyUpdate(m.provider.document, update, m.provider)));
    const board = new Y.XmlElement('kanbanBoard');
    board.setAttribute('colour', '#123456');
    const words = new Y.XmlText();
    words.insert(0, 'secret', { spoiler: { reveal: 'hover' } });
    const marked = new Y.XmlElement('paragraph');
    marked.insert(0, [words]);
    other.getXmlFragment(COLLAB_FIELD).push([board, marked]);
    const written = other.getXmlFragment(COLLAB_FIELD).toString();

    await until(
      'the editor rebuilt with types for the names',
      () => m.editor() !== first && !!m.editor().schema.nodes.kanbanBoard,
    );
    await until('the arrival reported', () => m.onUpdate.mock.calls.length > 0);
    expect(m.provider.document.getXmlFragment(COLLAB_FIELD).toString()).toBe(written);
    expect(m.onUpdate.mock.lastCall![0]).toEqual({
      type: 'doc',
      content: [
        para('Stored line'),
        { type: 'kanbanBoard', attrs: { colour: '#123456' } },
        {
          type: 'paragraph',
          content: [{ type: 'text', text: 'secret', marks: [{ type: 'spoiler', attrs: { reveal: 'hover' } }] }],
        },
      ],
    });
    m.type(' and more');
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Stored line', '', 'secret and more']);
    expect(m.provider.document.getXmlFragment(COLLAB_FIELD).toString()).toContain(
      '<kanbanboard colour="#123456"></kanbanboard>',
    );
    expect(m.provider.document.getXmlFragment(COLLAB_FIELD).toString()).toContain(
      '<spoiler reveal="hover">secret</spoiler> and more',
    );
  });

  it('a remote change still waiting when the page closes is reported on the way out', async () => {
    const m = await open(STORED);
    await m.settle(() => texts(m.editor().getJSON())[0] === 'Stored line');
    otherDevice(m).append('Last words');
    expect(m.onUpdate).not.toHaveBeenCalled();
    act(() => m.close());
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    expect(texts(m.onUpdate.mock.lastCall![0])).toEqual(['Stored line', 'Last words']);
  });
});
