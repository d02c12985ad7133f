// Where dropped files go. A drop between two items of a list is kept as the position between them,
// so it follows later changes of the document; the list is split only when a file is inserted
// there, so a failed upload leaves it whole, and the second part of a numbered list goes on
// counting from the first.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { isList, type BlockRef } from './blockRefs';

/** The document position a file drop on a block means. */
export function fileDropPosition(doc: PmNode, block: BlockRef, zone: 'above' | 'below'): number | null {
  const node = doc.nodeAt(block.pos);
  if (!node || node.type.name !== block.type) return null;
  return zone === 'above' ? block.pos : block.pos + node.nodeSize;
}

/**
 * Inserts a block at a drop position and returns the position just after it. A position
 * between two items of a list splits the list there; at a list's first or last edge the block
 * goes before or after the list.
 */
export function insertAtDropPosition(tr: Transaction, pos: number, node: PmNode): number {
  const at = Math.min(Math.max(0, pos), tr.doc.content.size);
  const $at = tr.doc.resolve(at);
  const list = $at.parent;
  if ($at.depth > 0 && isList(list)) {
    const index = $at.index();
    if (index === 0) return insertAt(tr, $at.before(), node);
    if (index >= list.childCount) return insertAt(tr, $at.after(), node);
    const listStart = $at.before();
    tr.split(at);
    // After the split the first list ends at the old boundary; the second starts one further.
    const secondPos = tr.mapping.map(at, -1) + 1;
    const second = tr.doc.nodeAt(secondPos);
    if (second && second.type.name === 'orderedList') {
      const first = tr.doc.nodeAt(listStart);
      const start = Number(first?.attrs.start ?? 1) + (first?.childCount ?? 0);
      tr.setNodeMarkup(secondPos, undefined, { ...second.attrs, start });
    }
    return insertAt(tr, secondPos, node);
  }
  return insertAt(tr, at, node);
}

function insertAt(tr: Transaction, pos: number, node: PmNode): number {
  const before = tr.doc.content.size;
  tr.insert(pos, node);
  return pos + (tr.doc.content.size - before);
}
