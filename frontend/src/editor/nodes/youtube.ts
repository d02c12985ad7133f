// YouTube block: the embed URL with start time and size.
import { Node } from '@tiptap/core';

export const Youtube = Node.create({
  name: 'youtube',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      src: { default: null },
      start: { default: 0 },
      width: { default: 100 },
      height: { default: 360 },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-youtube-video]' }];
  },
  renderHTML({ node }) {
    return ['div', { 'data-youtube-video': '', 'data-src': node.attrs.src }];
  },
});
