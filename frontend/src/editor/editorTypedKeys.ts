// Characters typed where the web engine's own editing path is slow are inserted by the editor
// itself. Where the engine's caret is not inside a text node (an empty block holds only its line
// break) or stands at either end of one (where the editor puts it after drawing a block anew: after
// Enter, or once the "/" of a menu is wrapped; also at the end of a line), the engine starts a new
// typing step, which on a long page took 11-14 ms more than a key in the middle of a text before
// the editor even read the change. The editor's own insertion is what it makes of a typed change
// anyway (text input handlers, then a plain insertion with the marks at the caret), so the text
// is the same; keys inside a text node, compositions and code blocks stay with the engine.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection, type EditorState } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

export const editorTypedKeysKey = new PluginKey('editorTypedKeys');

/** The key press as the rule reads it: what the editor's own key press handling has let through. */
export interface TypedKey {
  charCode: number;
  isComposing: boolean;
}

/** Where the page's caret stands: inside a text node (with its offset and length), or between elements. */
export interface DomCaret {
  text: { offset: number; length: number } | null;
}

/** The page's caret, read from the document's selection. */
export function domCaret(doc: Document): DomCaret {
  const selection = doc.getSelection();
  const node = selection?.anchorNode;
  if (!selection || !node || node.nodeType !== Node.TEXT_NODE) return { text: null };
  return { text: { offset: selection.anchorOffset, length: node.nodeValue?.length ?? 0 } };
}

/**
 * The text to insert for `key` in `state`, or null to leave the key to the engine: only a
 * printable character, outside a composition, at a collapsed caret in a text block that is not
 * code (code blocks draw their own content), and only where the engine's caret is not inside a
 * text node: between elements (an empty block), or at either end of a text node, where the editor
 * last put it after drawing the block anew.
 */
export function editorTypedText(state: EditorState, key: TypedKey, composing: boolean, caret: DomCaret): string | null {
  if (composing || key.isComposing || !key.charCode) return null;
  if (key.charCode < 0x20 || key.charCode === 0x7f) return null;
  const { selection } = state;
  if (!(selection instanceof TextSelection) || !selection.empty) return null;
  const block = selection.$from.parent;
  if (!block.isTextblock || block.type.spec.code) return null;
  const { text } = caret;
  if (text && text.offset > 0 && text.offset < text.length) return null;
  return String.fromCharCode(key.charCode);
}

/** Inserts `text` as the editor does for a typed character: text input handlers first (input rules), else plain insertion. */
function insertTyped(view: EditorView, text: string): void {
  const { from, to } = view.state.selection;
  const insert = () => view.state.tr.insertText(text).scrollIntoView();
  if (!view.someProp('handleTextInput', (handle) => handle(view, from, to, text, insert))) view.dispatch(insert());
}

export const EditorTypedKeys = Extension.create({
  name: 'editorTypedKeys',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: editorTypedKeysKey,
        props: {
          handleKeyPress(view, event) {
            if (!view.editable) return false;
            const text = editorTypedText(view.state, event, view.composing, domCaret(view.dom.ownerDocument));
            if (text === null) return false;
            insertTyped(view, text);
            return true;
          },
        },
      }),
    ];
  },
});
