// One column of a column layout; width is its share of the row.
import { Node } from '@tiptap/core';

export const Column = Node.create({
  name: 'column',
  content: 'block+',
  isolating: true,
  addAttributes() {
    return { width: { default: 0.5 } };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="column"]', getAttrs: (el) => ({ width: Number((el as HTMLElement).getAttribute('data-width') ?? 0.5) }) }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-type': 'column', 'data-width': String(node.attrs.width), style: `flex:${String(node.attrs.width)} 1 0` }, 0];
  },
});
