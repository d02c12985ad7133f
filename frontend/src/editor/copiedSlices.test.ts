import { beforeAll, describe, expect, it } from 'vitest';
import { Editor, Node, type JSONContent } from '@tiptap/core';
import { setupI18n } from '../i18n';
import { documentJson } from './documentJson';
import { documentExtensions } from './extensions';
import { documentEditors } from './testing/documentEditor';

const open = documentEditors();
beforeAll(() => {
  setupI18n();
});

const board = { type: 'kanbanBoard', attrs: { lanes: 2 }, content: [{ type: 'paragraph' }] };
const page: JSONContent[] = [
  { type: 'paragraph', content: [{ type: 'text', text: 'Above' }] },
  { type: 'keptBlock', attrs: { original: board } },
  { type: 'paragraph', content: [{ type: 'text', text: 'Below' }] },
];

/** What the window puts on the clipboard for the whole document. */
function copyAll(editor: Editor): { html: string; text: string } {
  const { dom, text } = editor.view.serializeForClipboard(editor.state.doc.slice(0, editor.state.doc.content.size));
  return { html: dom.innerHTML, text };
}

const pasteEvent = (html: string, text: string) =>
  ({
    clipboardData: { getData: (type: string) => (type === 'text/html' ? html : type === 'text/plain' ? text : '') },
    preventDefault: () => {},
  }) as unknown as ClipboardEvent;

const boards = (editor: Editor) => JSON.stringify(documentJson(editor.state.doc)).split('"kanbanBoard"').length - 1;

describe('content copied in this window', () => {
  it('comes back whole when pasted, kept content included, and is saved as it was', () => {
    const editor = open(page);
    const { html, text } = copyAll(editor);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    expect(editor.view.pasteHTML(html, pasteEvent(html, text))).toBe(true);
    expect(boards(editor)).toBe(2);
    expect(JSON.stringify(documentJson(editor.state.doc))).toContain(JSON.stringify(board));
  });

  it.each([
    ['pasted as plain text', (e: Editor, html: string, text: string) => e.view.pasteText(text, pasteEvent(html, text))],
    [
      'named by HTML this window never handed out',
      (e: Editor, html: string, text: string) => {
        const forged = html.replace(
          /data-ombry-copy="[^"]+"/,
          'data-ombry-copy="00000000-0000-4000-8000-000000000000"',
        );
        return e.view.pasteHTML(forged, pasteEvent(forged, text));
      },
    ],
  ])('is read from the clipboard as before when %s', (_name, paste) => {
    const editor = open(page);
    const { html, text } = copyAll(editor);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    paste(editor, html, text);
    expect(boards(editor)).toBe(1);
    // The words arrive all the same.
    expect(editor.getText().split('Above').length - 1).toBe(2);
  });

  it('pasted on a page that lacks its types, comes as kept content and is saved as it was', () => {
    // The page it was copied on knows the board (as a stand-in of its own name); this one does not.
    const Board = Node.create({
      name: 'kanbanBoard',
      group: 'block',
      content: 'block*',
      addAttributes: () => ({ lanes: { default: null } }),
      renderHTML: () => ['div', 0],
    });
    const from = new Editor({
      extensions: [...documentExtensions(), Board],
      content: { type: 'doc', content: [board] },
    });
    const { html, text } = copyAll(from);
    from.destroy();
    const editor = open([{ type: 'paragraph', content: [{ type: 'text', text: 'Here' }] }]);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    expect(editor.view.pasteHTML(html, pasteEvent(html, text))).toBe(true);
    expect(JSON.stringify(documentJson(editor.state.doc))).toContain(JSON.stringify(board));
  });
});
