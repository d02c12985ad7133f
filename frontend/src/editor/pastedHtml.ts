// Pasted HTML is read through the sanitiser before the editor's parser sees it: elements that
// clobber DOM properties (a form holding an input named "nodeName", say) would make the parser
// throw and lose the whole paste; they go, and the rest of the paste stays.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import DOMPurify from 'dompurify';

let purifier: ReturnType<typeof DOMPurify> | null = null;

/** The pasted HTML without clobbering names, scripts or handlers; what the editor reads is kept. */
export function sanitisePastedHtml(html: string): string {
  purifier ??= DOMPurify(window);
  return purifier.sanitize(html, {
    SANITIZE_DOM: true,
    SANITIZE_NAMED_PROPS: true,
    // Style sheets at the start of office clipboards carry the formatting of their classes.
    FORCE_BODY: true,
    // Embeds and videos are read from their frames.
    ADD_TAGS: ['iframe'],
  });
}

export const PastedHtml = Extension.create({
  name: 'pastedHtml',
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey('pastedHtml'), props: { transformPastedHTML: sanitisePastedHtml } })];
  },
});
