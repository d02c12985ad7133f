// A mentioned workspace member, shown as a chip "@name"; the page view finds chips by user id.
import { Node } from '@tiptap/core';

export const UserMention = Node.create({
  name: 'userMention',
  group: 'inline',
  inline: true,
  atom: true,
  addAttributes() {
    return {
      userId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-user-id'),
        renderHTML: (a) => ({ 'data-user-id': a.userId }),
      },
      userName: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-user-name'),
        renderHTML: (a) => ({ 'data-user-name': a.userName }),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span[data-user-mention]' }];
  },
  renderHTML({ HTMLAttributes, node }) {
    return [
      'span',
      { ...HTMLAttributes, 'data-user-mention': '', class: 'user-mention' },
      `@${String(node.attrs.userName ?? '')}`,
    ];
  },
  renderText({ node }) {
    return `@${String(node.attrs.userName ?? '')}`;
  },
  addNodeView() {
    return ({ node }) => {
      const dom = document.createElement('span');
      dom.className = 'user-mention';
      dom.contentEditable = 'false';
      dom.setAttribute('data-user-mention', '');
      if (node.attrs.userId) dom.setAttribute('data-mention-user-id', String(node.attrs.userId));
      const icon = document.createElement('span');
      icon.className = 'user-mention-icon';
      icon.textContent = '👤';
      dom.append(icon, `@${String(node.attrs.userName ?? '')}`);
      return { dom };
    };
  },
});
