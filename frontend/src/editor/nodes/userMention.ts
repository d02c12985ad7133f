// A mentioned workspace member, shown as a chip inside the text.
import { Node } from '@tiptap/core';

export const UserMention = Node.create({
  name: 'userMention',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return {
      userId: { default: null, parseHTML: (el) => el.getAttribute('data-mention-user-id'), renderHTML: (a) => ({ 'data-mention-user-id': a.userId }) },
      userName: { default: null, parseHTML: (el) => el.getAttribute('data-user-name'), renderHTML: (a) => ({ 'data-user-name': a.userName }) },
    };
  },
  parseHTML() {
    return [{ tag: 'span[data-type="user-mention"]' }];
  },
  renderHTML({ HTMLAttributes, node }) {
    return ['span', { ...HTMLAttributes, 'data-type': 'user-mention', class: 'user-mention' }, `@${String(node.attrs.userName ?? '')}`];
  },
  renderText({ node }) {
    return `@${String(node.attrs.userName ?? '')}`;
  },
});
