// A row of side-by-side columns.
import { Node } from '@tiptap/core';

export const ColumnLayout = Node.create({
  name: 'columnLayout',
  group: 'block',
  content: 'column+',
  defining: true,
  parseHTML() {
    return [{ tag: 'div[data-type="column-layout"]' }];
  },
  renderHTML() {
    return ['div', { 'data-type': 'column-layout', class: 'flex gap-4' }, 0];
  },
});
