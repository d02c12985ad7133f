// Image block: stored attributes only; the resizable view and its menu come with the media blocks.
import { Node, mergeAttributes } from '@tiptap/core';

export const Image = Node.create({
  name: 'image',
  group: 'block',
  atom: true,
  draggable: true,
  addAttributes() {
    return {
      src: { default: null },
      alt: { default: null },
      title: { default: null },
      width: { default: null },
      alignment: { default: 'left' },
      caption: { default: '' },
    };
  },
  parseHTML() {
    return [{ tag: 'img[src]' }];
  },
  renderHTML({ HTMLAttributes }) {
    const { alignment, caption, width, ...rest } = HTMLAttributes as Record<string, unknown>;
    return ['img', mergeAttributes(rest, { 'data-alignment': alignment, 'data-caption': caption || null, style: width ? `width:${String(width)}` : null })];
  },
});
