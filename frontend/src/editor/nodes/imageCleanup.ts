// Deletes an image's service file once the image has left the document through an edit made
// here; removals that arrive from collaborators or from a replaced content schedule nothing.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import type { Node as PmNode } from '@tiptap/pm/model';
import { ySyncPluginKey } from 'y-prosemirror';
import { appUrlPolicy } from './appUrlPolicy';
import { cancelFileDeletion, flushFileDeletions, scheduleFileDeletion } from './fileDeletions';
import { serviceFileId, type UrlPolicy } from './mediaUrls';
import { mayTouchNodes } from './touchedNodes';

export interface ImageCleanupStorage {
  /** Sends the pending deletions now; called when the editor instance is replaced or goes away. */
  flush: () => void;
}

export const imageCleanupKey = new PluginKey<ReadonlySet<string>>('imageCleanup');

const isImage = (node: PmNode) => node.type.name === 'image';

function imageFileIds(doc: PmNode, policy: UrlPolicy): Set<string> {
  const ids = new Set<string>();
  doc.descendants((node) => {
    if (isImage(node)) {
      const id = serviceFileId(node.attrs.src, policy);
      if (id) ids.add(id);
      return false;
    }
    return !node.isTextblock && !node.isAtom;
  });
  return ids;
}

/** An edit made in this editor: typed, or undone/redone here; not a collaborator's, not a content replacement. */
function isLocalEdit(tr: Transaction): boolean {
  if (tr.getMeta('preventUpdate')) return false;
  const sync = tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean; isUndoRedoOperation?: boolean } | undefined;
  return !sync?.isChangeOrigin || !!sync.isUndoRedoOperation;
}

export const ImageCleanup = Extension.create<Record<string, never>, ImageCleanupStorage>({
  name: 'imageCleanup',
  addStorage() {
    return { flush: () => flushFileDeletions(false) };
  },
  addProseMirrorPlugins() {
    const policy = appUrlPolicy();
    return [
      new Plugin<ReadonlySet<string>>({
        key: imageCleanupKey,
        state: {
          init: (_config, state) => imageFileIds(state.doc, policy),
          apply: (tr, before, _old, state) => {
            if (!tr.docChanged || !mayTouchNodes(tr, isImage)) return before;
            const after = imageFileIds(state.doc, policy);
            if (isLocalEdit(tr)) for (const id of before) if (!after.has(id)) scheduleFileDeletion(id);
            for (const id of after) if (!before.has(id)) cancelFileDeletion(id);
            return after;
          },
        },
      }),
    ];
  },
});
