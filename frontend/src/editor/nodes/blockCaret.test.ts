import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { setupI18n } from '../../i18n';
import { caretAfterInsertedBlock, TrailingParagraph } from './blockCaret';
import { TaskCheckboxKey } from '../taskCheckboxKey';

const p = (text?: string): JSONContent =>
  text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' };

let editor: Editor | null = null;
function open(content: JSONContent[]): Editor {
  const element = document.createElement('div');
  document.body.append(element);
  editor = new Editor({
    element,
    extensions: [...documentExtensions(), TaskCheckboxKey, TrailingParagraph],
    content: { type: 'doc', content },
  });
  return editor;
}
afterEach(() => {
  editor?.destroy();
  editor = null;
  document.body.innerHTML = '';
});
beforeAll(() => setupI18n());

const blocks = (e: Editor) => (e.getJSON().content ?? []).map((b) => b.type);

/** Types as a user does: at the selection, through the editor's own text input handling. */
const type = (e: Editor, text: string) => e.commands.insertContent(text);

describe('the caret after an inserted block', () => {
  it.each<[string, (e: Editor) => void, string[]]>([
    [
      'a formula at the end',
      (e) => e.chain().insertMath('x').command(caretAfterInsertedBlock).run(),
      ['mathBlock', 'paragraph'],
    ],
    [
      'a database block before a table',
      (e) => {
        e.commands.setTextSelection(1);
        e.chain().setDatabaseBlock('db-1').command(caretAfterInsertedBlock).run();
      },
      ['databaseBlock', 'paragraph', 'table', 'paragraph'],
    ],
  ])('%s: the next words go below it and the block stays', (_name, insert, expected) => {
    const e = open([p()]);
    if (_name.includes('table'))
      e.commands.setContent({
        type: 'doc',
        content: [
          p(),
          { type: 'table', content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [p('c')] }] }] },
          p(),
        ],
      });
    insert(e);
    type(e, 'next');
    expect(blocks(e)).toEqual(expected);
    expect(e.getJSON().content?.[1]).toEqual(p('next'));
  });

  it('"2 Columns" puts the caret in the first column', () => {
    const e = open([p()]);
    e.commands.insertColumnLayout(2);
    type(e, 'left');
    const [column1, column2] = e.getJSON().content?.[0].content ?? [];
    expect(column1.content).toEqual([p('left')]);
    expect(column2.content).toEqual([p()]);
  });
});

describe('the paragraph after a closing block at the end', () => {
  it.each(['insertTable', 'setDatabaseBlock', 'insertEmbed'] as const)(
    'follows a block inserted with %s',
    (command) => {
      const e = open([p('text')]);
      e.commands.focus('end');
      if (command === 'insertTable') e.commands.insertTable({ rows: 2, cols: 2 });
      else if (command === 'setDatabaseBlock') e.commands.setDatabaseBlock('db-1');
      else e.commands.insertEmbed('https://example.com/page');
      expect(blocks(e).at(-1)).toBe('paragraph');
      expect(blocks(e).at(-2)).not.toBe('paragraph');
    },
  );

  it('comes back when deleted, and is not added by loading content that ends in a table', () => {
    const table = {
      type: 'table',
      content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [p('c')] }] }],
    };
    const e = open([p('a'), table]);
    expect(blocks(e)).toEqual(['paragraph', 'table']);
    e.commands.setContent({ type: 'doc', content: [p('b'), table] }, false);
    expect(blocks(e)).toEqual(['paragraph', 'table']);
    e.commands.insertContentAt(1, 'x');
    expect(blocks(e)).toEqual(['paragraph', 'table', 'paragraph']);
    const size = e.state.doc.content.size;
    e.commands.deleteRange({ from: size - 2, to: size });
    expect(blocks(e)).toEqual(['paragraph', 'table', 'paragraph']);
  });
});

describe('Ctrl+Enter', () => {
  const press = (e: Editor) =>
    e.view.dom.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true }),
    );

  it('ticks and clears the checkbox of the task item holding the caret', () => {
    const e = open([
      { type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: false }, content: [p('todo')] }] },
    ]);
    e.commands.setTextSelection(4);
    press(e);
    expect(e.getJSON().content?.[0].content?.[0].attrs?.checked).toBe(true);
    press(e);
    expect(e.getJSON().content?.[0].content?.[0].attrs?.checked).toBe(false);
  });

  it('still breaks the line outside task items', () => {
    const e = open([p('line')]);
    e.commands.setTextSelection(3);
    press(e);
    expect(e.getJSON().content?.[0].content?.map((n) => n.type)).toEqual(['text', 'hardBreak', 'text']);
  });
});
