// The one editor the rest of the application acts on (the open page's).
import type { Editor } from '@tiptap/core';

let current: Editor | null = null;

export function setCurrentEditor(editor: Editor | null): void {
  current = editor;
}

export function getCurrentEditor(): Editor | null {
  return current;
}
