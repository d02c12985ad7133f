// A click on the content area around the text puts the cursor at the nearest place in the document.
import type { Editor } from '@tiptap/core';
import { writeBelowLastBlock } from '../nodes/blockCaret';

export function focusFromContainerClick(
  editor: Editor | null,
  event: { target: EventTarget | null; clientX: number; clientY: number },
  focusEditor: () => void,
): void {
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest('.database-block, [data-type="database-block"]')) return;
  if (!editor || editor.isDestroyed) {
    focusEditor();
    return;
  }
  const dom = editor.view.dom;
  if (target && dom.contains(target)) return;
  if (!editor.state.selection.empty) return;
  if (writeBelowLastBlock(editor, event.clientY)) return;
  const rect = dom.getBoundingClientRect();
  const left = Math.min(Math.max(event.clientX, rect.left + 1), rect.right - 1);
  const top = Math.min(Math.max(event.clientY, rect.top + 1), rect.bottom - 1);
  const at = editor.view.posAtCoords({ left, top });
  if (at) editor.chain().focus(at.pos).run();
  else editor.commands.focus('end');
}
