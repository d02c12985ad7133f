// Display formula written in LaTeX.
import { Node } from '@tiptap/core';

export const MathBlock = Node.create({
  name: 'mathBlock',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return { formula: { default: 'E = mc^2' } };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="math-block"]' }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-type': 'math-block' }, String(node.attrs.formula)];
  },
});
