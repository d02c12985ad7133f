import { describe, expect, it } from 'vitest';
import { Editor, getSchema, type JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { documentExtensions } from './extensions';
import { blocksAt, CurrentBlockPlaceholder } from './placeholder';

const schema = getSchema(documentExtensions());
const para = (text?: string): JSONContent => ({
  type: 'paragraph',
  ...(text ? { content: [{ type: 'text', text }] } : {}),
});
// Blocks at 0-4 ("ab"), 4-6 (empty), 6-10 ("cd").
const doc = PmNode.fromJSON(schema, { type: 'doc', content: [para('ab'), para(), para('cd')] });

/** The blocks TipTap's own placeholder would consider for this anchor: every top-level block holding it. */
function walked(anchor: number): number[] {
  const out: number[] = [];
  doc.forEach((node, pos) => {
    if (anchor >= pos && anchor <= pos + node.nodeSize) out.push(pos);
  });
  return out;
}

describe('blocksAt', () => {
  it.each([
    [0, [0]],
    [2, [0]],
    [4, [0, 4]],
    [5, [4]],
    [6, [4, 6]],
    [8, [6]],
    [10, [6]],
    [11, []],
    [-1, []],
  ])('anchor %i is held by the blocks at %j, as a walk over every block finds', (anchor, positions) => {
    expect(blocksAt(doc, anchor).map((b) => b.pos)).toEqual(positions);
    if (anchor >= 0) expect(positions).toEqual(walked(anchor));
  });
});

describe('the placeholder of the block under the cursor', () => {
  it.each([
    ['in the empty block', 5, ['Type here']],
    ['in a block with text', 2, []],
    ['in an empty heading', 11, ['Heading']],
  ])('%s', (_, cursor, shown) => {
    const editor = new Editor({
      extensions: [
        ...documentExtensions(),
        CurrentBlockPlaceholder.configure({
          placeholder: ({ node }) => (node.type.name === 'heading' ? 'Heading' : 'Type here'),
        }),
      ],
      content: { type: 'doc', content: [...doc.toJSON().content, { type: 'heading', attrs: { level: 2 } }] },
    });
    editor.commands.setTextSelection(cursor);
    const marked = [...editor.view.dom.querySelectorAll('.is-empty')].map((el) => el.getAttribute('data-placeholder'));
    expect(marked).toEqual(shown);
    editor.destroy();
  });
});
