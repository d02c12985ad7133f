// Documents as the system stores them, used by the editor's tests.
import type { JSONContent } from '@tiptap/core';

const p = (text?: string, marks?: JSONContent['marks']): JSONContent =>
  text ? { type: 'paragraph', content: [{ type: 'text', text, ...(marks ? { marks } : {}) }] } : { type: 'paragraph' };

/** Every node, mark and attribute of the document format, with non-default values where possible. */
export const EVERYTHING: JSONContent = {
  type: 'doc',
  content: [
    { type: 'heading', attrs: { level: 1 }, content: [{ type: 'text', text: 'Title' }] },
    { type: 'heading', attrs: { level: 3 } },
    {
      type: 'paragraph',
      content: [
        { type: 'text', marks: [{ type: 'bold' }], text: 'b' },
        { type: 'text', marks: [{ type: 'italic' }], text: 'i' },
        { type: 'text', marks: [{ type: 'strike' }], text: 's' },
        { type: 'text', marks: [{ type: 'code' }], text: 'c' },
        { type: 'text', marks: [{ type: 'underline' }], text: 'u' },
        { type: 'text', marks: [{ type: 'textStyle', attrs: { color: '#ef4444' } }], text: 'red' },
        { type: 'text', marks: [{ type: 'highlight', attrs: { color: '#fde68a' } }], text: 'hl' },
        { type: 'text', marks: [{ type: 'bold' }, { type: 'italic' }, { type: 'underline' }], text: 'all' },
        { type: 'hardBreak' },
        { type: 'pageMention', attrs: { pageId: '0b7c6f7e-1111-4a4a-9a9a-000000000001' } },
        { type: 'userMention', attrs: { userId: 'u-1', userName: 'Ada' } },
        { type: 'dateMention', attrs: { date: '2026-12-16' } },
      ],
    },
    { type: 'blockquote', content: [p('quoted')] },
    {
      type: 'bulletList',
      content: [
        {
          type: 'listItem',
          content: [p('one'), { type: 'bulletList', content: [{ type: 'listItem', content: [p('nested')] }] }],
        },
      ],
    },
    { type: 'orderedList', attrs: { start: 3, type: null }, content: [{ type: 'listItem', content: [p('three')] }] },
    {
      type: 'taskList',
      content: [
        {
          type: 'taskItem',
          attrs: { checked: true },
          content: [
            p('done'),
            { type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: false }, content: [p()] }] },
          ],
        },
      ],
    },
    { type: 'codeBlock', attrs: { language: 'typescript' }, content: [{ type: 'text', text: 'const a = 1;\n' }] },
    { type: 'codeBlock', attrs: { language: null } },
    { type: 'horizontalRule' },
    {
      type: 'table',
      content: [
        {
          type: 'tableRow',
          content: [
            { type: 'tableHeader', attrs: { colspan: 1, rowspan: 1, colwidth: [120] }, content: [p('H')] },
            { type: 'tableHeader', attrs: { colspan: 1, rowspan: 1, colwidth: [80] }, content: [p()] },
          ],
        },
        {
          type: 'tableRow',
          content: [
            { type: 'tableCell', attrs: { colspan: 2, rowspan: 1, colwidth: [120, 80] }, content: [p('wide')] },
          ],
        },
      ],
    },
    {
      type: 'image',
      attrs: {
        src: 'https://example.test/api/v1/files/x',
        alt: 'x.png',
        title: 't',
        width: '50%',
        alignment: 'center',
        caption: 'A caption',
      },
    },
    { type: 'image', attrs: { src: null, alt: null, title: null, width: null, alignment: 'left', caption: '' } },
    { type: 'youtube', attrs: { src: 'https://www.youtube.com/embed/abc', start: 12, width: 80, height: 360 } },
    { type: 'genericEmbed', attrs: { src: 'https://www.figma.com/file/x', title: 'Embedded content', width: '75%' } },
    {
      type: 'fileAttachment',
      attrs: {
        fileId: 'f-1',
        filename: 'report.pdf',
        contentType: 'application/pdf',
        sizeBytes: 2048,
        url: 'ombry-local://localhost/f-1',
      },
    },
    { type: 'mathBlock', attrs: { formula: '\\int_0^1 x\\,dx' } },
    { type: 'callout', attrs: { type: 'warning' }, content: [p('careful')] },
    { type: 'toggle', attrs: { summary: 'More' }, content: [p('hidden')] },
    {
      type: 'columnLayout',
      content: [
        { type: 'column', attrs: { width: 0.3 }, content: [p('left')] },
        { type: 'column', attrs: { width: 0.7 }, content: [p('right')] },
      ],
    },
    { type: 'databaseBlock', attrs: { databaseId: 'db-1', activeViewId: 'view-2', blockHeight: 640 } },
    { type: 'databaseBlock', attrs: { databaseId: 'db-2', activeViewId: null, blockHeight: null } },
    p(),
  ],
};

export const EMPTY_DOC: JSONContent = { type: 'doc', content: [{ type: 'paragraph' }] };
