import { afterEach, describe, expect, it } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { documentExtensions } from '../extensions';
import { blockAt, topLevelAt } from './blockRefs';
import { planMove, type DropZone } from './moves';

const p = (text: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const h = (text: string): JSONContent => ({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text }] });
const item = (text: string): JSONContent => ({ type: 'listItem', content: [p(text)] });
const task = (text: string): JSONContent => ({ type: 'taskItem', attrs: { checked: false }, content: [p(text)] });
const ul = (...items: string[]): JSONContent => ({ type: 'bulletList', content: items.map(item) });
const ol = (...items: string[]): JSONContent => ({ type: 'orderedList', content: items.map(item) });
const tasks = (...items: string[]): JSONContent => ({ type: 'taskList', content: items.map(task) });
const img = (src: string): JSONContent => ({ type: 'image', attrs: { src } });
const col = (width: number, ...content: JSONContent[]): JSONContent => ({ type: 'column', attrs: { width }, content });
const row = (...columns: JSONContent[]): JSONContent => ({ type: 'columnLayout', content: columns });

const SHORT: Record<string, string> = {
  paragraph: 'p',
  heading: 'h',
  bulletList: 'ul',
  orderedList: 'ol',
  taskList: 'tasks',
  listItem: 'li',
  taskItem: 'task',
  columnLayout: 'row',
  column: 'col',
  image: 'img',
};

/** The document as a short text: p(a) ul(li(p(b))) row(col.5(img:x) ...). */
function shape(node: PmNode): string {
  const name = SHORT[node.type.name] ?? node.type.name;
  if (node.type.name === 'paragraph' || node.type.name === 'heading') return `${name}(${node.textContent})`;
  if (node.type.name === 'image') return `img:${String(node.attrs.src)}`;
  const parts: string[] = [];
  node.forEach((child) => parts.push(shape(child)));
  const tag = node.type.name === 'column' ? `col${String(node.attrs.width).replace(/^0/, '')}` : name;
  return node.type.name === 'doc' ? parts.join(' ') : `${tag}(${parts.join(' ')})`;
}

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function open(content: JSONContent[]): Editor {
  editor = new Editor({
    element: document.createElement('div'),
    extensions: documentExtensions(),
    content: { type: 'doc', content },
  });
  return editor;
}

/** Where a block is named in the cases: "text" is the deepest block holding it, "img:src" an image, "^text" its top-level block. */
function ref(e: Editor, name: string) {
  const top = name.startsWith('^');
  const bare = name.replace(/^\^/, '');
  let found = -1;
  e.state.doc.descendants((node, pos) => {
    if (found >= 0) return false;
    if (
      bare.startsWith('img:')
        ? node.type.name === 'image' && node.attrs.src === bare.slice(4)
        : node.isText && node.text === bare
    )
      found = pos;
    return true;
  });
  if (found < 0) throw new Error(`no block ${name}`);
  const at = top ? topLevelAt(e.state.doc, found) : blockAt(e.state.doc, found);
  if (!at) throw new Error(`no block at ${name}`);
  // Hover takes an item of a list rather than the list, and the block in a column.
  return at;
}

describe('block moves', () => {
  it.each<[string, JSONContent[], string, string, DropZone, string]>([
    ['a paragraph below the next swaps them', [p('a'), p('b')], 'a', 'b', 'below', 'p(b) p(a)'],
    ['a paragraph just above itself changes nothing', [p('a'), p('b')], 'b', 'a', 'below', 'p(a) p(b)'],
    [
      'an image beside a paragraph makes a row, paragraph left',
      [p('a'), img('x')],
      'img:x',
      'a',
      'right',
      'row(col.5(p(a)) col.5(img:x))',
    ],
    ['an image left of a later paragraph', [img('x'), p('a')], 'img:x', 'a', 'left', 'row(col.5(img:x) col.5(p(a)))'],
    [
      'a fourth image beside a three-column row gives four quarters',
      [row(col(0.3333, img('a')), col(0.3333, img('b')), col(0.3333, img('c'))), img('d')],
      'img:d',
      '^img:a',
      'right',
      'row(col.25(img:a) col.25(img:b) col.25(img:c) col.25(img:d))',
    ],
    [
      'the only block of the right column, moved out below another block, dissolves the row',
      [row(col(0.5, p('l1'), p('l2')), col(0.5, p('r'))), p('after')],
      'r',
      'after',
      'below',
      'p(l1) p(l2) p(after) p(r)',
    ],
    [
      'a block of a three-column row leaves two columns of equal width',
      [row(col(0.3333, p('a')), col(0.3333, p('b')), col(0.3333, p('c'))), p('after')],
      'b',
      'after',
      'above',
      'row(col.5(p(a)) col.5(p(c))) p(b) p(after)',
    ],
    [
      'a task item into a bullet list becomes a bullet item',
      [ul('x', 'y'), tasks('t', 'u')],
      't',
      'y',
      'below',
      'ul(li(p(x)) li(p(y)) li(p(t))) tasks(task(p(u)))',
    ],
    [
      'the only item of a list to the top level leaves its paragraph',
      [p('a'), ul('only')],
      'only',
      'a',
      'above',
      'p(only) p(a)',
    ],
    ['an item within its list', [ul('x', 'y', 'z')], 'x', 'z', 'below', 'ul(li(p(y)) li(p(z)) li(p(x)))'],
    [
      'the last item of a list into another list removes the emptied list',
      [ul('x'), ol('m', 'n')],
      'x',
      'm',
      'above',
      'ol(li(p(x)) li(p(m)) li(p(n)))',
    ],
    [
      'a paragraph below the second item of a numbered list is a new third item',
      [ol('one', 'two', 'three'), p('new')],
      'new',
      'two',
      'below',
      'ol(li(p(one)) li(p(two)) li(p(new)) li(p(three)))',
    ],
    [
      'an image below the second item goes inside it',
      [ol('one', 'two', 'three'), img('x')],
      'img:x',
      'two',
      'below',
      'ol(li(p(one)) li(p(two) img:x) li(p(three)))',
    ],
    [
      'an image above the first item goes inside the first',
      [ol('one', 'two'), img('x')],
      'img:x',
      'one',
      'above',
      'ol(li(p(one) img:x) li(p(two)))',
    ],
    [
      'a heading into a list gets an empty paragraph first',
      [ul('x'), h('H')],
      'H',
      'x',
      'above',
      'ul(li(p() h(H)) li(p(x)))',
    ],
  ])('%s', (_name, content, from, to, zone, expected) => {
    const e = open(content);
    const before = e.getJSON();
    const tr = planMove(e.state, ref(e, from), { block: ref(e, to), zone });
    if (tr) e.view.dispatch(tr);
    expect(shape(e.state.doc)).toBe(expected);
    // One transaction: one undo step brings the document back.
    if (tr) {
      e.commands.undo();
      expect(e.getJSON()).toEqual(before);
    }
  });

  it('does nothing when the source is no longer where it was', () => {
    const e = open([p('a'), p('b'), p('c')]);
    const source = ref(e, 'a');
    const target = ref(e, 'c');
    e.commands.setContent({ type: 'doc', content: [img('x'), p('b'), p('c')] });
    expect(planMove(e.state, source, { block: target, zone: 'below' })).toBeNull();
  });
});
