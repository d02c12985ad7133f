// The placeholder of the empty block under the cursor. TipTap's own plugin walks every top-level
// block at each view update to find it, which on a long page costs more than the key press itself;
// with the options used here only the blocks around the cursor can be the one, so only they are read.
import { isNodeEmpty } from '@tiptap/core';
import Placeholder from '@tiptap/extension-placeholder';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

/** The top-level blocks whose range holds `anchor`, ends included: one, or two at a boundary. */
export function blocksAt(doc: PmNode, anchor: number): { node: PmNode; pos: number }[] {
  if (anchor < 0 || anchor > doc.content.size) return [];
  // The block starting at or holding the position; at a boundary, the one ending there as well.
  const { index, offset } = doc.childAfter(anchor);
  const found: { node: PmNode; pos: number }[] = [];
  if (index > 0 && anchor === offset) {
    const before = doc.child(index - 1);
    found.push({ node: before, pos: offset - before.nodeSize });
  }
  if (index < doc.childCount) found.push({ node: doc.child(index), pos: offset });
  return found;
}

export const CurrentBlockPlaceholder = Placeholder.extend({
  addProseMirrorPlugins() {
    const { options, editor } = this;
    if (!options.showOnlyCurrent || options.includeChildren) return this.parent?.() ?? [];
    return [
      new Plugin({
        key: new PluginKey('placeholder'),
        props: {
          decorations: ({ doc, selection }) => {
            if (!editor.isEditable && options.showOnlyWhenEditable) return null;
            const decorations = blocksAt(doc, selection.anchor)
              .filter(({ node }) => !node.isLeaf && isNodeEmpty(node))
              .map(({ node, pos }) => {
                const classes = [options.emptyNodeClass];
                if (editor.isEmpty) classes.push(options.emptyEditorClass);
                return Decoration.node(pos, pos + node.nodeSize, {
                  class: classes.join(' '),
                  'data-placeholder':
                    typeof options.placeholder === 'function'
                      ? options.placeholder({ editor, node, pos, hasAnchor: true })
                      : options.placeholder,
                });
              });
            return DecorationSet.create(doc, decorations);
          },
        },
      }),
    ];
  },
});
