// A row of side-by-side columns, its insert command and the clean-up of emptied columns.
import { Node } from '@tiptap/core';
import { Fragment, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Mapping } from '@tiptap/pm/transform';
import { evenColumnWidth, planColumnCleanup, type ColumnState } from './columnRules';
import { mayTouchNodes } from './touchedNodes';
import { caretIntoFirstColumn } from './blockCaret';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    columnLayout: {
      insertColumnLayout: (n: number) => ReturnType;
    };
  }
}

export const columnCleanupKey = new PluginKey('columnCleanup');

const isColumnNode = (node: PmNode) => node.type.name === 'column' || node.type.name === 'columnLayout';

const holdsOnlyEmptyParagraph = (column: PmNode) =>
  column.childCount === 1 && column.firstChild?.type.name === 'paragraph' && column.firstChild.content.size === 0;

function cleanup(transactions: readonly Transaction[], before: EditorState, state: EditorState): Transaction | null {
  const mapping = new Mapping();
  for (const tr of transactions) mapping.appendMapping(tr.mapping);
  const back = mapping.invert();
  const selectionStart = state.selection.from;
  let result: Transaction | null = null;
  state.doc.descendants((layout, layoutPos) => {
    if (result) return false;
    if (layout.type.name !== 'columnLayout') return true;
    const columns: ColumnState[] = [];
    layout.forEach((column, offset) => {
      const pos = layoutPos + 1 + offset;
      const empty = holdsOnlyEmptyParagraph(column);
      const old = back.mapResult(pos, 1);
      const oldColumn = old.deleted ? null : before.doc.nodeAt(old.pos);
      columns.push({
        empty,
        emptiedNow: empty && oldColumn?.type.name === 'column' && !holdsOnlyEmptyParagraph(oldColumn),
        holdsSelection: selectionStart > pos && selectionStart < pos + column.nodeSize,
      });
    });
    const plan = planColumnCleanup(columns);
    if (!plan) return false;
    const tr = state.tr;
    const end = layoutPos + layout.nodeSize;
    if (plan.kind === 'delete') tr.delete(layoutPos, end);
    else if (plan.kind === 'unwrap') {
      const kept = layout.child(plan.keep);
      const blocks = kept.childCount > 0 ? kept.content : Fragment.from(state.schema.nodes.paragraph.create());
      tr.replaceWith(layoutPos, end, blocks);
    } else {
      const kept = plan.keep.map((i) =>
        layout.child(i).type.create({ ...layout.child(i).attrs, width: plan.width }, layout.child(i).content),
      );
      tr.replaceWith(layoutPos, end, layout.type.create(layout.attrs, kept));
    }
    result = tr;
    return false;
  });
  return result;
}

export const ColumnLayout = Node.create({
  name: 'columnLayout',
  group: 'block',
  content: 'column+',
  defining: true,
  selectable: true,
  draggable: true,
  parseHTML() {
    // The second rule reads rows saved before the current HTML form.
    return [
      { tag: 'div[data-column-layout]', contentElement: (el) => el.querySelector(':scope > .qv-column-layout') ?? el },
      { tag: 'div[data-type="column-layout"]' },
    ];
  },
  renderHTML() {
    return [
      'div',
      { 'data-column-layout': '', class: 'qv-column-layout-wrapper' },
      ['div', { class: 'qv-column-layout' }, 0],
    ];
  },
  addCommands() {
    return {
      insertColumnLayout: (n) => (props) => {
        const { commands, state } = props;
        const count = Math.max(1, Math.floor(n));
        const { column, paragraph } = state.schema.nodes;
        const width = evenColumnWidth(count);
        const columns = Array.from(
          { length: count },
          () => column.create({ width }, paragraph.create()).toJSON() as Record<string, unknown>,
        );
        // The first column is where the words of a new row begin.
        return commands.insertContent({ type: this.name, content: columns }) && caretIntoFirstColumn(props);
      },
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: columnCleanupKey,
        appendTransaction: (transactions, before, state) =>
          // Only changes that reach a row can empty one of its columns.
          transactions.some((tr) => tr.docChanged && mayTouchNodes(tr, isColumnNode))
            ? cleanup(transactions, before, state)
            : null,
      }),
    ];
  },
});
