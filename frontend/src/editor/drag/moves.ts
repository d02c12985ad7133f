// Every block move of the drag handle as one transaction: a block above or below another, list
// items within and across lists, blocks into lists, columns formed beside a block and blocks
// taken out of columns. Each returns null when it changes nothing or its nodes are gone.
import { Fragment, type Node as PmNode } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { evenColumnWidth } from '../nodes/columnRules';
import { isList, type BlockRef } from './blockRefs';

export type DropZone = 'above' | 'below' | 'left' | 'right';

export interface DropTarget {
  block: BlockRef;
  zone: DropZone;
}

/** The node a reference names, when it still stands there. */
function nodeOf(doc: PmNode, ref: BlockRef): PmNode | null {
  const node = ref.pos >= 0 && ref.pos < doc.content.size ? doc.nodeAt(ref.pos) : null;
  return node && node.type.name === ref.type ? node : null;
}

const end = (ref: BlockRef, node: PmNode) => ref.pos + node.nodeSize;
const inside = (pos: number, ref: BlockRef, node: PmNode) => pos >= ref.pos && pos <= end(ref, node);
const within = (pos: number, ref: BlockRef, node: PmNode) => pos > ref.pos && pos < end(ref, node);
const edge = (target: BlockRef, node: PmNode, zone: DropZone) =>
  zone === 'above' || zone === 'left' ? target.pos : end(target, node);

/** The one move a drop makes, chosen by what the source and target are. */
export function planMove(state: EditorState, source: BlockRef, target: DropTarget): Transaction | null {
  if (source.pos === target.block.pos && source.type === target.block.type) return null;
  if (source.column) return moveOutOfColumn(state, source, target);
  if (source.list) return moveListItem(state, source, target);
  if (target.zone === 'left' || target.zone === 'right') return formColumns(state, source, target);
  if (target.block.list) return moveIntoList(state, source, target);
  return moveBlock(state, source, target);
}

export function moveBlock(
  state: EditorState,
  source: BlockRef,
  { block: target, zone }: DropTarget,
): Transaction | null {
  const s = nodeOf(state.doc, source);
  const t = nodeOf(state.doc, target);
  if (!s || !t) return null;
  const dest = edge(target, t, zone);
  if (inside(dest, source, s)) return null;
  const tr = state.tr.delete(source.pos, end(source, s));
  tr.insert(tr.mapping.map(dest), s);
  return tr;
}

/** The range that taking a list item out removes: the item, or its list when it was the last one. */
function itemRange(doc: PmNode, item: BlockRef, node: PmNode): { from: number; to: number } {
  const list = item.list ? doc.nodeAt(item.list.listPos) : null;
  if (list && isList(list) && list.childCount === 1)
    return { from: item.list!.listPos, to: item.list!.listPos + list.nodeSize };
  return { from: item.pos, to: end(item, node) };
}

export function moveListItem(
  state: EditorState,
  source: BlockRef,
  { block: target, zone }: DropTarget,
): Transaction | null {
  const { doc } = state;
  const s = nodeOf(doc, source);
  const t = nodeOf(doc, target);
  if (!s || !t || !source.list) return null;
  const dest = edge(target, t, zone);
  if (inside(dest, source, s)) return null;
  // Into another list the item becomes one of that list's kind; out of lists it lands as its blocks.
  let moved: PmNode | Fragment = s.content;
  if (target.list) {
    if (target.list.listPos === source.list.listPos) return moveBlock(state, source, { block: target, zone });
    const targetList = doc.nodeAt(target.list.listPos);
    const itemType = targetList ? state.schema.nodes[target.list.itemType] : null;
    if (!targetList || !itemType) return null;
    try {
      moved = s.type === itemType ? s : itemType.createChecked(null, s.content);
    } catch {
      return null;
    }
  }
  const range = itemRange(doc, source, s);
  const tr = state.tr.delete(range.from, range.to);
  tr.insert(tr.mapping.map(dest, zone === 'above' ? -1 : 1), moved);
  return tr;
}

export function moveIntoList(
  state: EditorState,
  source: BlockRef,
  { block: target, zone }: DropTarget,
): Transaction | null {
  const { doc, schema } = state;
  const s = nodeOf(doc, source);
  const t = nodeOf(doc, target);
  if (!s || !t || !target.list) return null;
  if (within(target.pos, source, s)) return null;
  const list = doc.nodeAt(target.list.listPos);
  if (!list || !isList(list)) return null;
  const $item = doc.resolve(target.pos);
  const index = $item.index();
  let insertAt: number;
  let inserted: PmNode | Fragment;
  if (s.isAtom || s.isLeaf) {
    // Blocks without text of their own go inside an item rather than becoming one.
    const host = zone === 'below' ? index : Math.max(0, index - 1);
    let hostPos = target.list.listPos + 1;
    for (let i = 0; i < host; i++) hostPos += list.child(i).nodeSize;
    insertAt = hostPos + list.child(host).nodeSize - 1;
    inserted = s;
  } else {
    const itemType = schema.nodes[target.list.itemType];
    if (!itemType) return null;
    const content =
      s.type.name === 'paragraph' ? Fragment.from(s) : Fragment.from([schema.nodes.paragraph.create(), s]);
    try {
      inserted = itemType.createChecked(null, content);
    } catch {
      return null;
    }
    insertAt = zone === 'below' ? end(target, t) : target.pos;
  }
  const tr = state.tr.delete(source.pos, end(source, s));
  tr.insert(tr.mapping.map(insertAt), inserted);
  return tr;
}

export function formColumns(
  state: EditorState,
  source: BlockRef,
  { block: target, zone }: DropTarget,
): Transaction | null {
  const { doc, schema } = state;
  const s = nodeOf(doc, source);
  const t = nodeOf(doc, target);
  const { column, columnLayout } = schema.nodes;
  if (!s || !t || !column || !columnLayout) return null;
  if (within(target.pos, source, s) || within(source.pos, target, t)) return null;
  const left = zone === 'left';
  if (t.type === columnLayout) {
    const width = evenColumnWidth(t.childCount + 1);
    const columns: PmNode[] = [];
    t.forEach((c) => columns.push(column.create({ ...c.attrs, width }, c.content)));
    const added = column.create({ width }, s);
    const row = columnLayout.create(t.attrs, left ? [added, ...columns] : [...columns, added]);
    const tr = state.tr.delete(source.pos, end(source, s));
    tr.replaceWith(tr.mapping.map(target.pos), tr.mapping.map(end(target, t)), row);
    return tr;
  }
  const sc = column.create({ width: 0.5 }, s);
  const tc = column.create({ width: 0.5 }, t);
  const row = columnLayout.create(null, left ? [sc, tc] : [tc, sc]);
  const [earlier, earlierNode, later, laterNode] =
    source.pos < target.pos ? [source, s, target, t] : [target, t, source, s];
  const tr = state.tr.delete(later.pos, end(later, laterNode));
  tr.replaceWith(earlier.pos, end(earlier, earlierNode), row);
  return tr;
}

export function moveOutOfColumn(
  state: EditorState,
  source: BlockRef,
  { block: target, zone }: DropTarget,
): Transaction | null {
  const { doc } = state;
  const s = nodeOf(doc, source);
  const t = nodeOf(doc, target);
  if (!s || !t || !source.column) return null;
  const { columnPos, layoutPos } = source.column;
  const col = doc.nodeAt(columnPos);
  const layout = doc.nodeAt(layoutPos);
  if (col?.type.name !== 'column' || layout?.type.name !== 'columnLayout') return null;
  const dest = edge(target, t, zone);
  if (inside(dest, source, s)) return null;
  // A list item leaves its list (and the list, when it was the last item) and lands as its blocks.
  const range = source.list ? itemRange(doc, source, s) : { from: source.pos, to: end(source, s) };
  const moved = source.list ? s.content : Fragment.from(s);
  const emptiesColumn = range.from === columnPos + 1 && range.to === columnPos + col.nodeSize - 1;
  const tr = state.tr;
  if (!emptiesColumn) tr.delete(range.from, range.to);
  else {
    const kept: PmNode[] = [];
    layout.forEach((c, offset) => {
      if (layoutPos + 1 + offset !== columnPos && c.childCount > 0) kept.push(c);
    });
    const layoutEnd = layoutPos + layout.nodeSize;
    if (kept.length === 0) tr.delete(layoutPos, layoutEnd);
    else if (layout.childCount <= 2)
      tr.replaceWith(layoutPos, layoutEnd, Fragment.from(kept.flatMap((c) => c.content.content)));
    else {
      const width = evenColumnWidth(kept.length);
      tr.replaceWith(
        layoutPos,
        layoutEnd,
        layout.type.create(
          layout.attrs,
          kept.map((c) => c.type.create({ ...c.attrs, width }, c.content)),
        ),
      );
    }
  }
  tr.insert(tr.mapping.map(dest, zone === 'above' ? -1 : 1), moved);
  return tr;
}
