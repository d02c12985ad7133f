import { describe, expect, it } from 'vitest';
import {
  checkUrl,
  createSubtitle,
  matchDatabases,
  movePickerHighlight,
  pickerChoice,
  tableMenuPosition,
  urlDialogInsert,
} from './pickerRules';

describe('URL dialog', () => {
  it.each([
    ['', { kind: 'empty' }],
    ['   ', { kind: 'empty' }],
    ['figma.com/file/x', { kind: 'ok', url: 'https://figma.com/file/x' }],
    ['  https://loom.com/share/1  ', { kind: 'ok', url: 'https://loom.com/share/1' }],
    ['HTTP://example.com', { kind: 'ok', url: 'HTTP://example.com' }],
    ['localhost', { kind: 'invalid' }],
    ['http://localhost:3000/x', { kind: 'invalid' }],
    ['not a url', { kind: 'invalid' }],
    // A leading "/" is an address without its scheme, stored as the browser would load it.
    ['/app/page/123', { kind: 'ok', url: 'https://app/page/123' }],
    ['//www.figma.com/file/x', { kind: 'ok', url: 'https://www.figma.com/file/x' }],
    ['/', { kind: 'invalid' }],
  ])('%j gives %j', (input, expected) => {
    expect(checkUrl(input)).toEqual(expected);
  });

  const embedOf = (id: string, start = '') =>
    `https://www.youtube.com/embed/${id}?modestbranding=1&rel=0${start ? `&start=${start}` : ''}`;

  // What typing an address and confirming it stores, through both steps of the dialog.
  it.each([
    ['youtube', 'https://www.youtube.com/watch?v=dQw4w9WgXcQ', { kind: 'youtube', src: embedOf('dQw4w9WgXcQ') }],
    ['youtube', 'youtu.be/dQw4w9WgXcQ?t=1m30s', { kind: 'youtube', src: embedOf('dQw4w9WgXcQ', '90') }],
    ['youtube', 'm.youtube.com/shorts/dQw4w9WgXcQ', { kind: 'youtube', src: embedOf('dQw4w9WgXcQ') }],
    ['youtube', '/www.youtube.com/watch?v=dQw4w9WgXcQ&start=7', { kind: 'youtube', src: embedOf('dQw4w9WgXcQ', '7') }],
    // Already an embed address: the same address comes back.
    ['youtube', embedOf('dQw4w9WgXcQ', '5'), { kind: 'youtube', src: embedOf('dQw4w9WgXcQ', '5') }],
    // No video id to read: kept as entered (the block then says there is no video).
    ['youtube', 'https://vimeo.com/123', { kind: 'youtube', src: 'https://vimeo.com/123' }],
    ['embed', '/www.figma.com/file/abc', { kind: 'embed', url: 'https://www.figma.com/file/abc' }],
    [
      'embed',
      'https://www.youtube.com/watch?v=dQw4w9WgXcQ',
      { kind: 'embed', url: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ' },
    ],
  ] as const)('the %s dialog stores %j as %j', (dialog, typed, expected) => {
    const check = checkUrl(typed);
    expect(check.kind).toBe('ok');
    expect(urlDialogInsert(dialog, check.kind === 'ok' ? check.url : '')).toEqual(expected);
  });
});

describe('database picker', () => {
  const dbs = [
    { id: 'a', title: 'Tasks' },
    { id: 'b', title: '' },
    { id: 'c', title: 'Task archive' },
  ];

  it.each([
    ['', ['a', 'b', 'c']],
    ['TASK', ['a', 'c']],
    ['untit', ['b']],
    ['zzz', []],
  ])('the query %j matches %j', (query, ids) => {
    expect(matchDatabases(dbs, query).map((d) => d.id)).toEqual(ids);
  });

  it('row 0 creates, named by the query or "Untitled Database"; the others select', () => {
    expect(pickerChoice(0, '', [])).toEqual({ kind: 'create', name: 'Untitled Database' });
    expect(pickerChoice(0, 'Bugs', [])).toEqual({ kind: 'create', name: 'Bugs' });
    expect(pickerChoice(1, 'task', matchDatabases(dbs, 'task'))).toEqual({ kind: 'select', database: dbs[0] });
    expect(createSubtitle('')).toBe('Empty database as child of current page');
    expect(createSubtitle('Bugs')).toBe('"Bugs", child of current page');
  });

  it.each([
    [0, 2, -1, 0],
    [0, 2, 1, 1],
    [2, 2, 1, 2],
    [0, 0, 1, 0],
  ] as const)('highlight %i with %i matches moved by %i is %i', (from, n, step, expected) => {
    expect(movePickerHighlight(from, n, step)).toBe(expected);
  });
});

describe('table menu', () => {
  const view = { width: 1200, height: 800 };
  it.each([
    [100, 100, { left: 100, top: 100 }],
    [1100, 100, { left: 900, top: 100 }],
    [100, 700, { left: 100, top: 476 }],
    [1190, 790, { left: 990, top: 566 }],
  ])('a right-click at %i,%i opens at %j', (x, y, expected) => {
    expect(tableMenuPosition(x, y, 7, view)).toEqual(expected);
  });
});
