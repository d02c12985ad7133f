// Which block a document position belongs to, for the drag handle: a list item, a block inside a
// column, or a top-level block. Pure over the document.
import type { Node as PmNode } from '@tiptap/pm/model';

export const LIST_TYPES = ['bulletList', 'orderedList', 'taskList'] as const;
export const ITEM_TYPES = ['listItem', 'taskItem'] as const;

export interface ListInfo {
  itemType: string;
  listPos: number;
  listType: string;
  depth: number;
}

export interface ColumnInfo {
  columnPos: number;
  layoutPos: number;
  index: number;
}

export interface BlockRef {
  pos: number;
  /** The node's type when it was found: a move checks it still stands there. */
  type: string;
  list?: ListInfo;
  column?: ColumnInfo;
}

const isItem = (node: PmNode) => (ITEM_TYPES as readonly string[]).includes(node.type.name);
export const isList = (node: PmNode | null | undefined) =>
  !!node && (LIST_TYPES as readonly string[]).includes(node.type.name);

/** The block at a position, by the drag handle's rules; null outside every block. */
export function blockAt(doc: PmNode, pos: number): BlockRef | null {
  if (pos < 0 || pos > doc.content.size) return null;
  const $pos = doc.resolve(pos);
  for (let d = $pos.depth; d > 0; d--) {
    const node = $pos.node(d);
    if (isItem(node)) {
      const list = $pos.node(d - 1);
      const ref: BlockRef = {
        pos: $pos.before(d),
        type: node.type.name,
        list: { itemType: node.type.name, listPos: $pos.before(d - 1), listType: list.type.name, depth: d },
      };
      if (d >= 3 && $pos.node(d - 2).type.name === 'column' && $pos.node(d - 3).type.name === 'columnLayout') {
        ref.column = { columnPos: $pos.before(d - 2), layoutPos: $pos.before(d - 3), index: $pos.index(d - 3) };
      }
      return ref;
    }
    if (node.type.name === 'column' && d >= 2 && $pos.node(d - 1).type.name === 'columnLayout') {
      const index = Math.min($pos.index(d), node.childCount - 1);
      const child = node.maybeChild(index);
      if (!child) return null;
      let childPos = $pos.start(d);
      for (let i = 0; i < index; i++) childPos += node.child(i).nodeSize;
      return {
        pos: childPos,
        type: child.type.name,
        column: { columnPos: $pos.before(d), layoutPos: $pos.before(d - 1), index: $pos.index(d - 1) },
      };
    }
  }
  return topLevelAt(doc, pos);
}

/** The top-level block holding a position (or starting at it). */
export function topLevelAt(doc: PmNode, pos: number): BlockRef | null {
  if (doc.childCount === 0) return null;
  const $pos = doc.resolve(Math.min(Math.max(0, pos), doc.content.size));
  const index = Math.min($pos.index(0), doc.childCount - 1);
  let at = 0;
  for (let i = 0; i < index; i++) at += doc.child(i).nodeSize;
  return { pos: at, type: doc.child(index).type.name };
}

/** Every top-level block as a reference, in document order. */
export function topLevelBlocks(doc: PmNode): BlockRef[] {
  const refs: BlockRef[] = [];
  doc.forEach((node, offset) => refs.push({ pos: offset, type: node.type.name }));
  return refs;
}

/** The items of a top-level list, as list-item references of depth 2. */
export function listItemsOf(doc: PmNode, listPos: number): BlockRef[] {
  const list = doc.nodeAt(listPos);
  if (!isList(list) || !list) return [];
  const refs: BlockRef[] = [];
  list.forEach((item, offset) =>
    refs.push({
      pos: listPos + 1 + offset,
      type: item.type.name,
      list: { itemType: item.type.name, listPos, listType: list.type.name, depth: 2 },
    }),
  );
  return refs;
}
