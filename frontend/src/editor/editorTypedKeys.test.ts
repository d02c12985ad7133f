import { afterEach, describe, expect, it } from 'vitest';
import { Editor, Extension, type JSONContent } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { documentExtensions } from './extensions';
import { EditorTypedKeys, editorTypedText, type DomCaret } from './editorTypedKeys';

const text = (t: string): JSONContent[] => [{ type: 'text', text: t }];
// Positions: "ab" 1-3, the empty paragraph 5, the empty code block 7, the empty heading 9, "cd" 11-13.
const content: JSONContent = {
  type: 'doc',
  content: [
    { type: 'paragraph', content: text('ab') },
    { type: 'paragraph' },
    { type: 'codeBlock' },
    { type: 'heading', attrs: { level: 2 } },
    { type: 'paragraph', content: text('cd') },
  ],
};

let editor: Editor | null = null;
afterEach(() => {
  editor?.options.element.remove();
  editor?.destroy();
  editor = null;
});

function open(extra: Extension[] = [], editable = true): Editor {
  const element = document.createElement('div');
  document.body.append(element);
  editor = new Editor({ element, extensions: [...documentExtensions(), EditorTypedKeys, ...extra], content, editable });
  return editor;
}

/**
 * Puts the editor's caret at `pos` and the page's caret where the engine has it: inside the text
 * at `pos` (as after the engine's own typing), or at the block's start (between elements).
 */
function caretAt(ed: Editor, pos: number, inText: boolean): void {
  ed.commands.setTextSelection(pos);
  const { node, offset } = ed.view.domAtPos(pos);
  const text = inText ? [...node.childNodes].find((child) => child.nodeType === Node.TEXT_NODE) : null;
  getSelection()?.collapse(text ?? node, text ? 1 : offset);
}

/** A key press as the engine sends it; whether the page took it over (the engine then inserts nothing). */
function press(ed: Editor, char: string): boolean {
  const event = new KeyboardEvent('keypress', {
    key: char,
    charCode: char.charCodeAt(0),
    bubbles: true,
    cancelable: true,
  });
  ed.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

const blockTexts = (ed: Editor) => ed.state.doc.children.map((block) => block.textContent);

describe('a character typed where the engine would start a new typing step', () => {
  it.each([
    ['an empty paragraph', 5, false, true, ['ab', '/', '', '', 'cd']],
    ['an empty heading', 9, false, true, ['ab', '', '', '/', 'cd']],
    ['the middle of a text, left to the engine', 2, true, false, ['ab', '', '', '', 'cd']],
    ['an empty code block, left to the engine', 7, false, false, ['ab', '', '', '', 'cd']],
  ])('in %s', (_, caret, inText, taken, texts) => {
    const ed = open();
    caretAt(ed, caret, inText);
    expect(press(ed, '/')).toBe(taken);
    expect(blockTexts(ed)).toEqual(texts);
    if (taken) expect(ed.state.selection.from).toBe(caret + 1);
  });

  it('keeps the marks chosen before typing', () => {
    const ed = open();
    caretAt(ed, 5, false);
    ed.commands.toggleBold();
    press(ed, 'x');
    const typed = ed.state.doc.child(1).firstChild;
    expect(typed?.text).toBe('x');
    expect(typed?.marks.map((mark) => mark.type.name)).toEqual(['bold']);
  });

  it('goes through the text input handlers first, which may take it', () => {
    const seen: [number, number, string][] = [];
    const takesSlash = Extension.create({
      name: 'takesSlash',
      addProseMirrorPlugins: () => [
        new Plugin({
          props: {
            handleTextInput: (_view, from, to, typed) => {
              seen.push([from, to, typed]);
              return typed === '/';
            },
          },
        }),
      ],
    });
    const ed = open([takesSlash]);
    caretAt(ed, 5, false);
    expect(press(ed, '/')).toBe(true);
    expect(blockTexts(ed)[1]).toBe('');
    caretAt(ed, 9, false);
    press(ed, 'h');
    expect(seen).toEqual([
      [5, 5, '/'],
      [9, 9, 'h'],
    ]);
    expect(blockTexts(ed)[3]).toBe('h');
  });

  it('leaves a page that cannot be edited alone', () => {
    const ed = open([], false);
    caretAt(ed, 5, false);
    expect(press(ed, '/')).toBe(false);
    expect(blockTexts(ed)[1]).toBe('');
  });
});

describe('editorTypedText', () => {
  const state = (caret: number | { from: number; to: number }) => {
    const ed = open();
    ed.commands.setTextSelection(caret);
    return ed.state;
  };
  const between: DomCaret = { text: null };
  const inText = (offset: number, length: number): DomCaret => ({ text: { offset, length } });
  const slash = { charCode: 47, isComposing: false };
  it.each([
    ['a character between elements (an empty block)', 5, slash, false, between, '/'],
    ['a character at the start of a text node', 1, slash, false, inText(0, 2), '/'],
    ['a character at the end of a text node', 3, slash, false, inText(2, 2), '/'],
    ['a character inside a text node, left to the engine', 2, slash, false, inText(1, 2), null],
    ['a character in an empty code block', 7, slash, false, between, null],
    ['a key without a character', 5, { charCode: 0, isComposing: false }, false, between, null],
    ['a control character', 5, { charCode: 13, isComposing: false }, false, between, null],
    ['a key of a composition', 5, { charCode: 97, isComposing: true }, false, between, null],
    ['a key while the editor composes', 5, { charCode: 97, isComposing: false }, true, between, null],
    ['a selection that is not a collapsed caret', { from: 5, to: 9 }, slash, false, between, null],
  ])('%s', (_, caret, key, composing, dom, expected) => {
    expect(editorTypedText(state(caret), key, composing, dom)).toBe(expected);
  });
});
