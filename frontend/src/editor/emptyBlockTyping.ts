// The first character typed into an empty text block is inserted by the editor itself. Left to
// the web engine, typing into a block that holds only its placeholder line break takes the
// engine's full editing path (a new text node, the break removed), which on a long page took
// 10-15 ms more than a key in a line of text before the editor even read the change. Every later
// character lands in a text node, which the engine handles cheaply, so only this one is taken.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection, type EditorState } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

export const emptyBlockTypingKey = new PluginKey('emptyBlockTyping');

/** The key press as the rule reads it: what the editor's own key press handling has let through. */
export interface TypedKey {
  charCode: number;
  isComposing: boolean;
}

/**
 * The text to insert for `key` in `state`, or null to leave the key to the engine: only a
 * printable character, outside a composition, at a collapsed caret in an empty text block that is
 * not code (code blocks draw their own content).
 */
export function emptyBlockText(state: EditorState, key: TypedKey, composing: boolean): string | null {
  if (composing || key.isComposing || !key.charCode) return null;
  if (key.charCode < 0x20 || key.charCode === 0x7f) return null;
  const { selection } = state;
  if (!(selection instanceof TextSelection) || !selection.empty) return null;
  const block = selection.$from.parent;
  if (!block.isTextblock || block.content.size > 0 || block.type.spec.code) return null;
  return String.fromCharCode(key.charCode);
}

/** Inserts `text` as the editor does for a typed character: text input handlers first (input rules), else plain insertion. */
function insertTyped(view: EditorView, text: string): void {
  const { from, to } = view.state.selection;
  const insert = () => view.state.tr.insertText(text).scrollIntoView();
  if (!view.someProp('handleTextInput', (handle) => handle(view, from, to, text, insert))) view.dispatch(insert());
}

export const EmptyBlockTyping = Extension.create({
  name: 'emptyBlockTyping',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: emptyBlockTypingKey,
        props: {
          handleKeyPress(view, event) {
            if (!view.editable) return false;
            const text = emptyBlockText(view.state, event, view.composing);
            if (text === null) return false;
            insertTyped(view, text);
            return true;
          },
        },
      }),
    ];
  },
});
