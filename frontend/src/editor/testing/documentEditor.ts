// An editor with the document's extensions, mounted in the test's DOM, for the node suites; the
// editor a test opened is destroyed after it, and the DOM emptied.
import { afterEach } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { documentExtensions } from '../extensions';

/** Registers the clean-up; call once at a suite's top level and open editors with what it returns. */
export function documentEditors(): (content: JSONContent[] | string) => Editor {
  let editor: Editor | null = null;
  afterEach(() => {
    editor?.destroy();
    editor = null;
    document.body.innerHTML = '';
  });
  return (content) => {
    const element = document.createElement('div');
    document.body.append(element);
    editor = new Editor({
      element,
      extensions: documentExtensions(),
      content: typeof content === 'string' ? content : { type: 'doc', content },
    });
    return editor;
  };
}
