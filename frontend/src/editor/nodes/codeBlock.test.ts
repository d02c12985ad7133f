import { expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { documentExtensions } from '../extensions';
import { codeHighlightingLoaded } from './codeBlock';

it('code blocks are highlighted once the languages have loaded, with no change reported or undoable', async () => {
  const element = document.createElement('div');
  document.body.append(element);
  const onUpdate = vi.fn();
  const editor = new Editor({
    element,
    extensions: documentExtensions(),
    content: {
      type: 'doc',
      content: [
        { type: 'codeBlock', attrs: { language: 'typescript' }, content: [{ type: 'text', text: 'const a = 1;' }] },
      ],
    },
    onUpdate,
  });
  const before = JSON.stringify(editor.getJSON());
  await codeHighlightingLoaded();
  await vi.waitFor(() => expect(element.querySelector('.hljs-keyword')?.textContent).toBe('const'));
  expect(onUpdate).not.toHaveBeenCalled();
  expect(editor.can().undo()).toBe(false);
  expect(JSON.stringify(editor.getJSON())).toBe(before);
  editor.destroy();
});
