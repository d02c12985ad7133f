// Toggle: a summary line over blocks that can be folded away.
import { Node } from '@tiptap/core';

export const Toggle = Node.create({
  name: 'toggle',
  group: 'block',
  content: 'block+',
  defining: true,
  addAttributes() {
    return { summary: { default: 'Toggle' } };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="toggle"]', getAttrs: (el) => ({ summary: (el as HTMLElement).getAttribute('data-summary') ?? 'Toggle' }) }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-type': 'toggle', 'data-summary': node.attrs.summary }, 0];
  },
});
