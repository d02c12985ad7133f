// A calendar date inside the text (YYYY-MM-DD).
import { Node } from '@tiptap/core';

export const DateMention = Node.create({
  name: 'dateMention',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return { date: { default: null, parseHTML: (el) => el.getAttribute('data-date'), renderHTML: (a) => ({ 'data-date': a.date }) } };
  },
  parseHTML() {
    return [{ tag: 'span[data-type="date-mention"]' }];
  },
  renderHTML({ HTMLAttributes, node }) {
    return ['span', { ...HTMLAttributes, 'data-type': 'date-mention', class: 'date-mention' }, String(node.attrs.date ?? '')];
  },
  renderText({ node }) {
    return String(node.attrs.date ?? '');
  },
});
