// Callout: a coloured box of blocks (info, warning, tip or error).
import { Node } from '@tiptap/core';

export const Callout = Node.create({
  name: 'callout',
  group: 'block',
  content: 'block+',
  defining: true,
  addAttributes() {
    return { type: { default: 'info' } };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="callout"]', getAttrs: (el) => ({ type: (el as HTMLElement).getAttribute('data-callout-type') ?? 'info' }) }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-type': 'callout', 'data-callout-type': node.attrs.type }, 0];
  },
});
