// Link to another page, shown as a chip inside the text.
import { Node } from '@tiptap/core';

export const PageMention = Node.create({
  name: 'pageMention',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return { pageId: { default: null, parseHTML: (el) => el.getAttribute('data-page-id'), renderHTML: (a) => ({ 'data-page-id': a.pageId }) } };
  },
  parseHTML() {
    return [{ tag: 'span[data-type="page-mention"]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['span', { ...HTMLAttributes, 'data-type': 'page-mention', class: 'page-mention' }, '📄'];
  },
  renderText() {
    return '📄';
  },
});
