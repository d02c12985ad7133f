// Where the caret goes once a block is inserted, and the paragraph that always follows a block
// the caret cannot be put after (a table, a database, an embed) at the end of the document.
import { Extension, type CommandProps, type Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { NodeSelection, Plugin, PluginKey, Selection, TextSelection, type Transaction } from '@tiptap/pm/state';
import { ySyncPluginKey } from 'y-prosemirror';

/** Blocks with no text of their own after which a last paragraph is kept. */
export const CLOSING_BLOCKS: ReadonlySet<string> = new Set([
  'table',
  'databaseBlock',
  'youtube',
  'genericEmbed',
  'image',
  'fileAttachment',
  'mathBlock',
  'columnLayout',
  'horizontalRule',
]);

/** Whether the document ends in a block that leaves nowhere to write after it. */
export function endsClosed(doc: PmNode): boolean {
  const last = doc.lastChild;
  return !!last && CLOSING_BLOCKS.has(last.type.name);
}

/**
 * Command: after inserting a block that is then selected whole (a formula, an embed), the caret
 * goes to the start of the text block after it, a new empty paragraph when none follows, so the
 * next keys write on instead of replacing the block.
 */
export function caretAfterInsertedBlock({ tr, state }: CommandProps): boolean {
  const selection = tr.selection;
  if (!(selection instanceof NodeSelection) || !selection.node.isBlock) return true;
  const after = tr.doc.resolve(selection.to);
  const paragraph = state.schema.nodes.paragraph;
  if (!after.nodeAfter?.isTextblock) {
    const index = after.index();
    if (!after.parent.canReplaceWith(index, index, paragraph)) return true;
    tr.insert(selection.to, paragraph.create());
  }
  tr.setSelection(TextSelection.create(tr.doc, selection.to + 1));
  return true;
}

/** Command: the caret into the first column of the row holding the selection. */
export function caretIntoFirstColumn({ tr }: CommandProps): boolean {
  const $from = tr.selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.name !== 'columnLayout') continue;
    const first = Selection.findFrom(tr.doc.resolve($from.before(depth) + 1), 1, true);
    if (first) tr.setSelection(first);
    return true;
  }
  return true;
}

const fromElsewhere = (tr: Transaction) =>
  !!(tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined)?.isChangeOrigin ||
  !!tr.getMeta('preventUpdate');

/**
 * Keeps a last empty paragraph after a closing block, added only by edits made here: loading the
 * content or a collaborator's change adds nothing, so opening a page never changes it (and two
 * clients never both add one).
 */
export const TrailingParagraph = Extension.create({
  name: 'trailingParagraph',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('trailingParagraph'),
        appendTransaction: (transactions, _before, state) => {
          if (!transactions.some((tr) => tr.docChanged && !fromElsewhere(tr))) return null;
          if (!endsClosed(state.doc)) return null;
          return state.tr.insert(state.doc.content.size, state.schema.nodes.paragraph.create());
        },
      }),
    ];
  },
});

/**
 * A click below the last block when that block leaves nowhere to write: a paragraph is added at
 * the end and the caret put there. False when the click is not such a click.
 */
export function writeBelowLastBlock(editor: Editor, clientY: number): boolean {
  const doc = editor.state.doc;
  if (!endsClosed(doc) || !doc.lastChild) return false;
  const dom = editor.view.nodeDOM(doc.content.size - doc.lastChild.nodeSize);
  if (!(dom instanceof HTMLElement) || clientY <= dom.getBoundingClientRect().bottom) return false;
  editor.chain().insertContentAt(doc.content.size, { type: 'paragraph' }).focus('end').run();
  return true;
}
