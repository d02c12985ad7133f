// Embedded web content (Figma, Loom and the like) by URL.
import { Node } from '@tiptap/core';

export const GenericEmbed = Node.create({
  name: 'genericEmbed',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      src: { default: '' },
      title: { default: 'Embedded content' },
      width: { default: null },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="generic-embed"]' }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-type': 'generic-embed', 'data-src': node.attrs.src }];
  },
});
