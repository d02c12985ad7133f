import { describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { documentExtensions } from '../extensions';
import { mayTouchNodes } from './touchedNodes';

const doc = {
  type: 'doc',
  content: [
    { type: 'paragraph', content: [{ type: 'text', text: 'plain' }] },
    { type: 'image', attrs: { src: 'a.png' } },
    {
      type: 'columnLayout',
      content: [{ type: 'column', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'left' }] }] }],
    },
  ],
};
const editor = new Editor({ extensions: documentExtensions(), content: doc });
const posOf = (name: string) => {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && (node.type.name === name || node.text === name)) at = pos;
  });
  return at;
};
const isImage = (node: PmNode) => node.type.name === 'image';
const isColumn = (node: PmNode) => node.type.name === 'column';

describe('which changes may reach a kind of node', () => {
  it.each<[string, () => Transaction, (node: PmNode) => boolean, boolean]>([
    ['typing in a paragraph, for images', () => editor.state.tr.insertText('x', 2), isImage, false],
    [
      'bold in a paragraph, for images',
      () => editor.state.tr.addMark(1, 4, editor.schema.marks.bold.create()),
      isImage,
      false,
    ],
    ['deleting the image', () => editor.state.tr.delete(posOf('image'), posOf('image') + 1), isImage, true],
    ['changing its source', () => editor.state.tr.setNodeAttribute(posOf('image'), 'src', 'b.png'), isImage, true],
    [
      'pasting an image after the paragraph',
      () => editor.state.tr.insert(posOf('image'), editor.schema.nodes.image.create({ src: 'c.png' })),
      isImage,
      true,
    ],
    ['typing inside a column, for columns', () => editor.state.tr.insertText('x', posOf('left') + 1), isColumn, true],
    ['typing in a paragraph, for columns', () => editor.state.tr.insertText('x', 2), isColumn, false],
  ])('%s: %s', (_name, make, matches, expected) => {
    expect(mayTouchNodes(make(), matches)).toBe(expected);
  });
});
