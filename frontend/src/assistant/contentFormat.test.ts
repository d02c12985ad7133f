import { describe, expect, it } from 'vitest';
import { getSchema, type JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import { documentExtensions } from '../editor/extensions';
import {
  appendBlocks,
  cleanCellKeys,
  coerceCellValue,
  inlineToMarkdown,
  markdownToPageContent,
  pageContentToMarkdown,
  parseBatchData,
} from './contentFormat';

const p = (...content: JSONContent[]): JSONContent =>
  content.length ? { type: 'paragraph', content } : { type: 'paragraph' };
const t = (text: string, ...marks: string[]): JSONContent =>
  marks.length ? { type: 'text', text, marks: marks.map((type) => ({ type })) } : { type: 'text', text };
const li = (text: string): JSONContent => ({ type: 'listItem', content: [text ? p(t(text)) : p()] });
const blocks = (markdown: string) => markdownToPageContent(markdown).content;

describe('markdown to blocks', () => {
  it.each<[string, string, JSONContent[]]>([
    ['an empty text', '', [p()]],
    ['blank lines only', '\n  \n', [p()]],
    [
      'a divider of each kind',
      '---\n***\n___',
      [{ type: 'horizontalRule' }, { type: 'horizontalRule' }, { type: 'horizontalRule' }],
    ],
    [
      'headings, tested longest first',
      '### c\n## b\n# a',
      [
        { type: 'heading', attrs: { level: 3 }, content: [t('c')] },
        { type: 'heading', attrs: { level: 2 }, content: [t('b')] },
        { type: 'heading', attrs: { level: 1 }, content: [t('a')] },
      ],
    ],
    [
      'an unclosed fence with a language',
      '```js\nconst a = 1;\n  return a;',
      [{ type: 'codeBlock', attrs: { language: 'js' }, content: [t('const a = 1;\n  return a;')] }],
    ],
    ['an empty code block', '```\n```', [{ type: 'codeBlock', attrs: { language: null } }]],
    [
      'a callout with an empty line',
      ':::warning\nCareful\n\n:::',
      [{ type: 'callout', attrs: { type: 'warning' }, content: [p(t('Careful')), p()] }],
    ],
    ['a callout without lines', ':::tip\n:::', [{ type: 'callout', attrs: { type: 'tip' }, content: [p()] }]],
    [
      'task marks',
      '- [/] review\n- [X] done\n* [x] too\n- [-] dropped',
      [
        {
          type: 'taskList',
          content: [
            { type: 'taskItem', attrs: { checked: false }, content: [p(t('review'))] },
            { type: 'taskItem', attrs: { checked: true }, content: [p(t('done'))] },
            { type: 'taskItem', attrs: { checked: true }, content: [p(t('too'))] },
            { type: 'taskItem', attrs: { checked: false }, content: [p(t('dropped'))] },
          ],
        },
      ],
    ],
    ['a task line after a bullet line', '- a\n- [ ] b', [{ type: 'bulletList', content: [li('a'), li('[ ] b')] }]],
    ['nested items flattened', '- a\n  - b\n* c', [{ type: 'bulletList', content: [li('a'), li('b'), li('c')] }]],
    [
      'numbers that start at 1 whatever they say',
      '3. a\n7. b',
      [{ type: 'orderedList', attrs: { start: 1 }, content: [li('a'), li('b')] }],
    ],
    ['a quote of two lines', '> one\n> two', [{ type: 'blockquote', content: [p(t('one')), p(t('two'))] }]],
    [
      'a table with its separator line',
      '| Name | Qty |\n| --- | ---: |\n| Pen | 3 |',
      [
        {
          type: 'table',
          content: [
            {
              type: 'tableRow',
              content: [
                { type: 'tableHeader', content: [p(t('Name'))] },
                { type: 'tableHeader', content: [p(t('Qty'))] },
              ],
            },
            {
              type: 'tableRow',
              content: [
                { type: 'tableCell', content: [p(t('Pen'))] },
                { type: 'tableCell', content: [p(t('3'))] },
              ],
            },
          ],
        },
      ],
    ],
    [
      'a table row with an empty cell',
      '| a | |',
      [
        {
          type: 'table',
          content: [
            {
              type: 'tableRow',
              content: [
                { type: 'tableHeader', content: [p(t('a'))] },
                { type: 'tableHeader', content: [p()] },
              ],
            },
          ],
        },
      ],
    ],
    ['a table of separators only', '| --- |', []],
    [
      'a database token with a view',
      '[[db:0a1b-ffff:9c]]',
      [{ type: 'databaseBlock', attrs: { databaseId: '0a1b-ffff', activeViewId: '9c' } }],
    ],
    [
      'a database token without a view',
      '  [[db:ABCD]]  ',
      [{ type: 'databaseBlock', attrs: { databaseId: 'ABCD', activeViewId: null } }],
    ],
    ['a database token with other text', 'see [[db:0a1b]]', [p(t('see [[db:0a1b]]'))]],
    ['a database token that is not hexadecimal', '[[db:xyz]]', [p(t('[[db:xyz]]'))]],
    [
      'page tokens and marks',
      'See [[page:abc]] and **this**',
      [p(t('See '), { type: 'pageMention', attrs: { pageId: 'abc' } }, t(' and '), t('this', 'bold'))],
    ],
    [
      'marks that never nest',
      'a *b* `c` **d** _e_ [l](u)',
      [p(t('a '), t('b', 'italic'), t(' '), t('c', 'code'), t(' '), t('d', 'bold'), t(' _e_ [l](u)'))],
    ],
    ['a heading with no text after the blank', '#  ', [p(t('#'))]],
  ])('%s', (_name, markdown, expected) => {
    expect(blocks(markdown)).toEqual(expected.length ? expected : [p()]);
  });

  const schema = getSchema(documentExtensions());
  it('produces documents the editor schema accepts', () => {
    const all =
      '# T\n```\nx\n```\n:::info\n:::\n- [ ] a\n- b\n1. c\n> d\n| h |\n| c |\n[[db:ab]]\n---\n**b** [[page:p1]]';
    expect(() => PmNode.fromJSON(schema, markdownToPageContent(all)).check()).not.toThrow();
  });
});

describe('blocks to markdown', () => {
  const pages = [{ id: 'p1', title: 'Plan' }];
  it.each<[string, JSONContent, string]>([
    ['a heading without a level', { type: 'heading', content: [t('x')] }, '# x'],
    ['a level-3 heading', { type: 'heading', attrs: { level: 3 }, content: [t('x')] }, '### x'],
    ['bold then italic', p(t('x', 'bold', 'italic')), '***x***'],
    ['a dropped mark', p(t('x', 'underline'), t('y', 'code')), 'x`y`'],
    ['a known page mention', p(t('see '), { type: 'pageMention', attrs: { pageId: 'p1' } }), 'see [[page:p1]] (Plan)'],
    ['an unknown page mention', p({ type: 'pageMention', attrs: { pageId: 'zz' } }), '[[page:zz]]'],
    [
      'a bullet item with a nested list',
      {
        type: 'bulletList',
        content: [{ type: 'listItem', content: [p(t('top')), { type: 'bulletList', content: [li('inner')] }] }],
      },
      '- top',
    ],
    [
      'an ordered list ignores its start',
      { type: 'orderedList', attrs: { start: 5 }, content: [li('a'), li('b')] },
      '1. a\n2. b',
    ],
    [
      'tasks',
      {
        type: 'taskList',
        content: [
          { type: 'taskItem', attrs: { checked: true }, content: [p(t('a'))] },
          { type: 'taskItem', attrs: { checked: false }, content: [p(t('b'))] },
        ],
      },
      '- [x] a\n- [ ] b',
    ],
    ['a quote', { type: 'blockquote', content: [p(t('a')), p(t('b'))] }, '> a\n> b'],
    [
      'code without a language',
      { type: 'codeBlock', attrs: { language: null }, content: [t('a\nb')] },
      '```\na\nb\n```',
    ],
    ['a rule', { type: 'horizontalRule' }, '---'],
    ['a callout without a type', { type: 'callout', content: [p(t('a')), p(t('b'))] }, ':::info\na\nb\n:::'],
    [
      'a database block with a view',
      { type: 'databaseBlock', attrs: { databaseId: 'ab', activeViewId: 'cd' } },
      '[[db:ab:cd]]',
    ],
    [
      'a database block without an id',
      { type: 'databaseBlock', attrs: { databaseId: null, activeViewId: null } },
      '[[db:unknown]]',
    ],
    [
      'columns',
      {
        type: 'columnLayout',
        content: [
          { type: 'column', content: [p(t('a')), p(t('b'))] },
          { type: 'column', content: [p(t('c'))] },
        ],
      },
      '[Column 1]\na\nb\n[Column 2]\nc',
    ],
    [
      'a table without a separator line',
      {
        type: 'table',
        content: [
          {
            type: 'tableRow',
            content: [
              { type: 'tableHeader', content: [p(t('a')), p(t('b'))] },
              { type: 'tableHeader', content: [p()] },
            ],
          },
        ],
      },
      '| ab |  |',
    ],
    ['an image', { type: 'image', attrs: { src: 'http://x/y.png' } }, '[Image: http://x/y.png]'],
    ['an image without a source', { type: 'image', attrs: {} }, '[Image: ]'],
    ['anything else by its children', { type: 'toggle', content: [p(t('a')), p(t('b'))] }, 'ab'],
  ])('%s', (_name, block, markdown) => {
    expect(pageContentToMarkdown(block, pages)).toBe(markdown);
  });

  it('writes a mention read with its title back as the mention and the title as plain text', () => {
    const read = pageContentToMarkdown(p({ type: 'pageMention', attrs: { pageId: 'p1' } }), pages);
    expect(blocks(read)).toEqual([p({ type: 'pageMention', attrs: { pageId: 'p1' } }, t(' (Plan)'))]);
  });

  it('reads inline nodes by their children or their text', () => {
    expect(inlineToMarkdown([t('a'), { type: 'hardBreak' }, { type: 'x', content: [t('b', 'bold')] }])).toBe('a**b**');
  });
});

describe('documents, batch text and cells', () => {
  it('appends blocks after the old ones, also to a document without content', () => {
    expect(appendBlocks({ type: 'doc', content: [p(t('a'))] }, [p(t('b'))]).content).toEqual([p(t('a')), p(t('b'))]);
    expect(appendBlocks({ type: 'doc' }, [p(t('b'))]).content).toEqual([p(t('b'))]);
  });

  it.each<[string, string[][]]>([
    [
      'Alice | 30 | yes\nBob|4|no',
      [
        ['Alice', '30', 'yes'],
        ['Bob', '4', 'no'],
      ],
    ],
    ['| Alice | 30 |', [['', 'Alice', '30', '']]],
    ['a\n | \n\nb', [['a'], ['b']]],
  ])('parses %j', (data, rows) => {
    expect(parseBatchData(data)).toEqual(rows);
  });

  it.each<[string, string, unknown]>([
    ['12 kg', 'number', 12],
    ['kg 12', 'number', 'kg 12'],
    ['-3.5e2', 'number', -350],
    ['Infinity', 'number', 'Infinity'],
    ['YES', 'checkbox', true],
    ['1', 'checkbox', true],
    ['no', 'checkbox', false],
    ['a, b,, c ', 'multi_select', ['a', 'b', 'c']],
    [' 2024-05-01 ', 'date', { start: '2024-05-01' }],
    ['  ', 'date', '  '],
    ['30', 'text', '30'],
    ['Done', 'select', 'Done'],
  ])('coerces %j as %s', (value, type, expected) => {
    expect(coerceCellValue(value, type)).toEqual(expected);
  });

  it('cleans cell keys; the later of two equal keys wins', () => {
    const cleaned = cleanCellKeys({ ' "Name" ': 1, "'Age'": 2, Name: 3, __proto__x: 4 });
    expect(cleaned).toEqual({ Name: 3, Age: 2, __proto__x: 4 });
    expect(Object.keys(cleanCellKeys(JSON.parse('{"__proto__": 1}')))).toEqual(['__proto__']);
  });
});
