// Moves the focus into an editor within the current event. TipTap's focus command focuses on the
// next animation frame, so keys typed before that frame would still reach the element that had
// the focus (the page title, for one).
import type { Editor } from '@tiptap/core';
import { Selection } from '@tiptap/pm/state';

export function focusEditorNow(editor: Editor | null, where: 'start' | 'end'): void {
  if (!editor || editor.isDestroyed) return;
  const { doc, tr } = editor.state;
  const selection = where === 'start' ? Selection.atStart(doc) : Selection.atEnd(doc);
  editor.view.dispatch(tr.setSelection(selection).scrollIntoView());
  editor.view.focus();
}
