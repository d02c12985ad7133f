import { afterEach, describe, expect, it } from 'vitest';
import { Editor, Extension, type JSONContent } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { documentExtensions } from './extensions';
import { EmptyBlockTyping, emptyBlockText } from './emptyBlockTyping';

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
  editor?.destroy();
  editor = null;
});

function open(extra: Extension[] = [], editable = true): Editor {
  editor = new Editor({ extensions: [...documentExtensions(), EmptyBlockTyping, ...extra], content, editable });
  return editor;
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

describe('the first character typed into an empty text block', () => {
  it.each([
    ['an empty paragraph', 5, true, ['ab', '/', '', '', 'cd']],
    ['an empty heading', 9, true, ['ab', '', '', '/', 'cd']],
    ['a paragraph with text, left to the engine', 2, false, ['ab', '', '', '', 'cd']],
    ['an empty code block, left to the engine', 7, false, ['ab', '', '', '', 'cd']],
  ])('in %s', (_, caret, taken, texts) => {
    const ed = open();
    ed.commands.setTextSelection(caret);
    expect(press(ed, '/')).toBe(taken);
    expect(blockTexts(ed)).toEqual(texts);
    if (taken) expect(ed.state.selection.from).toBe(caret + 1);
  });

  it('keeps the marks chosen before typing', () => {
    const ed = open();
    ed.commands.setTextSelection(5);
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
    ed.commands.setTextSelection(5);
    expect(press(ed, '/')).toBe(true);
    expect(blockTexts(ed)[1]).toBe('');
    ed.commands.setTextSelection(9);
    press(ed, 'h');
    expect(seen).toEqual([
      [5, 5, '/'],
      [9, 9, 'h'],
    ]);
    expect(blockTexts(ed)[3]).toBe('h');
  });

  it('leaves a page that cannot be edited alone', () => {
    const ed = open([], false);
    ed.commands.setTextSelection(5);
    expect(press(ed, '/')).toBe(false);
    expect(blockTexts(ed)[1]).toBe('');
  });
});

describe('emptyBlockText', () => {
  const state = () => {
    const ed = open();
    ed.commands.setTextSelection(5);
    return ed.state;
  };
  it.each([
    ['a printable character', { charCode: 47, isComposing: false }, false, '/'],
    ['a key without a character', { charCode: 0, isComposing: false }, false, null],
    ['a control character', { charCode: 13, isComposing: false }, false, null],
    ['a key of a composition', { charCode: 97, isComposing: true }, false, null],
    ['a key while the editor composes', { charCode: 97, isComposing: false }, true, null],
  ])('%s', (_, key, composing, expected) => {
    expect(emptyBlockText(state(), key, composing)).toBe(expected);
  });

  it('leaves a selection that is not a collapsed caret to the engine', () => {
    const ed = open();
    ed.commands.setTextSelection({ from: 5, to: 9 });
    expect(emptyBlockText(ed.state, { charCode: 97, isComposing: false }, false)).toBeNull();
  });
});
