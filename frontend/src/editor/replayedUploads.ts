// Keeps the open document from carrying local file URLs once their uploads have reached the
// service: every attribute value that holds one is replaced (and an attachment's temporary file
// id), all in one transaction, so that the collaboration and the next save send the service's
// URL and id to other devices.
import type { Editor } from '@tiptap/core';
import { onFileUrlsReplaced, type FileIdMap, type FileUrlMap } from '../offline/replayedUploads';
import { ownEntry } from '../app/ownEntry';

function replaced(value: string, urls: FileUrlMap): string {
  let out = value;
  for (const [from, to] of Object.entries(urls)) if (out.includes(from)) out = out.split(from).join(to);
  return out;
}

// Attributes that hold a file id as a whole value.
const FILE_ID_ATTRS: Readonly<Record<string, string>> = { fileAttachment: 'fileId' };

/** Rewrites the attributes of nodes and marks that hold a local URL or id; returns how many changed. */
export function rewriteFileUrls(editor: Editor, urls: FileUrlMap, ids: FileIdMap = {}): number {
  if (editor.isDestroyed || (Object.keys(urls).length === 0 && Object.keys(ids).length === 0)) return 0;
  const { state } = editor;
  const tr = state.tr;
  let changed = 0;
  state.doc.descendants((node, pos) => {
    let attrs: Record<string, unknown> | null = null;
    for (const [key, value] of Object.entries(node.attrs)) {
      if (typeof value !== 'string') continue;
      const next = replaced(value, urls);
      if (next !== value) (attrs ??= { ...node.attrs })[key] = next;
    }
    const idAttr = ownEntry(FILE_ID_ATTRS, node.type.name);
    const id = idAttr ? node.attrs[idAttr] : undefined;
    if (idAttr && typeof id === 'string' && Object.hasOwn(ids, id)) (attrs ??= { ...node.attrs })[idAttr] = ids[id];
    if (attrs) {
      tr.setNodeMarkup(pos, undefined, attrs, node.marks);
      changed++;
    }
    for (const mark of node.marks) {
      const next = Object.fromEntries(
        Object.entries(mark.attrs).map(([k, v]) => [k, typeof v === 'string' ? replaced(v, urls) : v]),
      );
      if (Object.keys(next).some((k) => next[k] !== mark.attrs[k])) {
        tr.removeMark(pos, pos + node.nodeSize, mark).addMark(pos, pos + node.nodeSize, mark.type.create(next));
        changed++;
      }
    }
  });
  if (changed > 0) editor.view.dispatch(tr.setMeta('addToHistory', false));
  return changed;
}

/** Applies every replayed upload to the editor that `current` answers; returns the unsubscribe. */
export function followReplayedUploads(current: () => Editor | null): () => void {
  return onFileUrlsReplaced((urls, ids) => {
    const editor = current();
    if (editor) rewriteFileUrls(editor, urls, ids);
  });
}
