import { describe, expect, it } from 'vitest';
import {
  convertCellValue,
  deriveOptions,
  planConversion,
  planOptionConversion,
  previewConversion,
  type ConvertibleRow,
} from './convert';

const OPTIONS = {
  options: [
    { id: 'o-a', label: 'A', color: 'red' },
    { id: 'o-b', label: 'B', color: 'blue' },
    { label: '42', color: 'green' },
  ],
};
const NEW = {
  options: [
    { id: 'n-a', label: 'a', color: 'red' },
    { id: 'n-x', label: 'Other', color: 'gray' },
    { id: 'o-b', label: 'Bee', color: 'gray' },
    { label: '42' },
  ],
};

type Case = [string, unknown, string, string, unknown, boolean, boolean];

describe('convertCellValue', () => {
  it.each<Case>([
    // [name, value, old type, new type, new value, converted, lossless]
    ['same type', 'x', 'text', 'text', 'x', false, true],
    ['empty text', '', 'text', 'number', null, false, true],
    ['empty array', [], 'multi_select', 'text', null, false, true],
    ['from formula', 3, 'formula', 'number', null, true, false],
    ['to formula empties the value', 'keep me', 'text', 'formula', null, true, false],
    ['text-like to text-like', 'a@b.c', 'email', 'url', 'a@b.c', true, true],
    ['text to number', ' 42 ', 'text', 'number', 42, true, true],
    ['decimal comma is no number', '12,5', 'text', 'number', null, true, false],
    ['Yes', 'Yes', 'text', 'checkbox', true, true, true],
    ['off', ' off ', 'text', 'checkbox', false, true, true],
    ['maybe', 'maybe', 'text', 'checkbox', true, true, false],
    ['text date stays a calendar date', ' 2024-03-05 ', 'text', 'date', { start: '2024-03-05' }, true, true],
    ['text date that does not exist', '2024-02-30', 'text', 'date', null, true, false],
    [
      'text date-time with offset',
      '2024-03-05T10:30:00+02:00',
      'text',
      'date',
      { start: '2024-03-05T08:30:00.000Z' },
      true,
      true,
    ],
    // Only ISO 8601 is read: the platform's other forms roll impossible days over to the next month.
    ['text with a month name', 'March 5, 2024 UTC', 'text', 'date', null, true, false],
    ['text date-time that does not exist', '2024-02-30T10:00:00Z', 'text', 'date', null, true, false],
    ['basic date', '20240305', 'text', 'date', { start: '2024-03-05' }, true, true],
    ['comma fraction', '2024-03-05T10:00:00,5Z', 'text', 'date', { start: '2024-03-05T10:00:00.500Z' }, true, true],
    ['offset in hours', '2024-03-05T10:00:00+02', 'text', 'date', { start: '2024-03-05T08:00:00.000Z' }, true, true],
    ['hour alone', '2024-03-05T10Z', 'text', 'date', { start: '2024-03-05T10:00:00.000Z' }, true, true],
    // JSON has no Infinity: the service would store null.
    ['Infinity to number is emptied', 'Infinity', 'text', 'number', null, true, false],
    ['1e400 to number is emptied', '1e400', 'text', 'number', null, true, false],
    ['text without a year', '42', 'text', 'date', null, true, false],
    ['text that is no date', 'soon', 'text', 'date', null, true, false],
    ['text to select by label', ' a ', 'text', 'select', 'n-a', true, true],
    ['text to select without option', 'zzz', 'text', 'select', null, true, false],
    ['text to multi-select, all matched', 'A, other', 'text', 'multi_select', ['n-a', 'n-x'], true, true],
    ['text to multi-select, partly matched', 'A,, nope', 'text', 'multi_select', ['n-a'], true, false],
    ['text to multi-select, none matched', 'nope', 'text', 'multi_select', null, true, false],
    ['text to page', 'x', 'text', 'page', null, true, false],
    ['text to an unknown type', 'x', 'phone', 'rating', 'x', true, false],
    ['number to text', 1e21, 'number', 'text', '1e+21', true, true],
    ['number zero to checkbox', 0, 'number', 'checkbox', false, true, true],
    ['number to checkbox', -3, 'number', 'checkbox', true, true, true],
    ['seconds to date', 1700000000, 'number', 'date', { start: '2023-11-14T22:13:20.000Z' }, true, true],
    ['milliseconds to date', 1700000000000, 'number', 'date', { start: '2023-11-14T22:13:20.000Z' }, true, true],
    ['small number to date', 5, 'number', 'date', null, true, false],
    ['beyond the date range', 9e15, 'number', 'date', null, true, false],
    ['number to select by label', 42, 'number', 'select', '42', true, true],
    ['number to multi-select', 42, 'number', 'multi_select', null, true, false],
    ['numeric text in a number cell', '7', 'number', 'checkbox', true, true, true],
    ['checkbox to text', true, 'checkbox', 'text', 'true', true, true],
    ['checkbox to number', false, 'checkbox', 'number', 0, true, true],
    ['checkbox to date', true, 'checkbox', 'date', null, true, false],
    ['date to text', { start: '2024-03-05' }, 'date', 'text', '2024-03-05', true, true],
    ['plain text date to text', 'whenever', 'date', 'text', 'whenever', true, true],
    ['impossible date to text stays as written', { start: '2024-02-30' }, 'date', 'text', '2024-02-30', true, true],
    ['impossible date-time to number', '2023-02-29T10:00:00Z', 'date', 'number', null, true, false],
    ['date to number', { start: '2024-03-05' }, 'date', 'number', 1709596800, true, true],
    ['bad date to number', { start: 'never' }, 'date', 'number', null, true, false],
    ['date to checkbox', { start: '2024-03-05' }, 'date', 'checkbox', true, true, false],
    ['date to select', { start: '2024-03-05' }, 'date', 'select', null, true, false],
    ['select to text', 'o-a', 'select', 'text', 'A', true, true],
    ['select holding a label', 'B', 'select', 'text', 'B', true, true],
    ['option without id', '42', 'select', 'number', 42, true, true],
    ['select to multi-select by label', 'o-a', 'select', 'multi_select', ['n-a'], true, true],
    ['select to multi-select by id', 'o-b', 'select', 'multi_select', ['o-b'], true, true],
    ['select to multi-select, no option', 'zzz', 'select', 'multi_select', null, true, false],
    ['select to number', 'o-a', 'select', 'number', null, true, false],
    ['select to checkbox', 'o-a', 'select', 'checkbox', true, true, false],
    ['multi-select to text', ['o-a', 'o-b'], 'multi_select', 'text', 'A, B', true, true],
    ['multi-select to select, one', ['o-a'], 'multi_select', 'select', 'n-a', true, true],
    ['multi-select to select, several', ['o-a', 'o-b'], 'multi_select', 'select', 'n-a', true, false],
    ['multi-select to select by id', ['o-b'], 'multi_select', 'select', 'o-b', true, true],
    ['multi-select of one to number', ['42'], 'multi_select', 'number', 42, true, true],
    ['multi-select of two to number', ['42', 'o-a'], 'multi_select', 'number', null, true, false],
    ['multi-select not an array', 'o-a', 'multi_select', 'text', null, false, true],
    ['multi-select to checkbox', ['o-a'], 'multi_select', 'checkbox', true, true, false],
    ['page ids to text', ['p1', 'p2'], 'page', 'text', 'p1, p2', true, false],
    ['single page id to text', 'p1', 'page', 'url', 'p1', true, false],
    ['page to number', ['p1'], 'page', 'number', null, true, false],
    ['unknown type to text', { a: 1 }, 'rating', 'text', '{"a":1}', true, false],
    ['unknown type to number', 4, 'rating', 'number', null, true, false],
  ])('%s', (_n, value, oldType, newType, expected, converted, lossless) => {
    const result = convertCellValue(value, oldType, newType, OPTIONS, NEW);
    expect(result).toEqual({ value: expected, converted, lossless });
  });

  it('defaults both configs to empty', () => {
    expect(convertCellValue('a', 'text', 'select')).toEqual({ value: null, converted: true, lossless: false });
  });
});

const rows = (cells: unknown[], id = 'p'): ConvertibleRow[] =>
  cells.map((value, i) => ({ id: `r${i}`, cells: value === undefined ? {} : { [id]: value } }));

describe('previewConversion and planConversion', () => {
  it('counts, samples and plans in row order', () => {
    const given = rows(['1', 'x', undefined, '', '2', ' 3 ', '4', '5', 'yes']);
    expect(previewConversion(given, 'p', 'text', 'number')).toEqual({
      total: 9,
      convertible: 5,
      willBeNull: 2,
      willChange: 0,
      alreadyEmpty: 2,
      samples: [
        { before: '1', after: 1 },
        { before: 'x', after: null },
        { before: '2', after: 2 },
        { before: ' 3 ', after: 3 },
        { before: '4', after: 4 },
      ],
    });
    expect(planConversion(given, 'p', 'text', 'number').map((u) => [u.rowId, u.cells])).toEqual([
      ['r0', { p: 1 }],
      ['r1', { p: null }],
      ['r4', { p: 2 }],
      ['r5', { p: 3 }],
      ['r6', { p: 4 }],
      ['r7', { p: 5 }],
      ['r8', { p: null }],
    ]);
  });

  it('never reports a value that is replaced or dropped as converted successfully', () => {
    expect(previewConversion(rows(['maybe', 'yes']), 'p', 'text', 'checkbox')).toMatchObject({
      convertible: 1,
      willChange: 1,
      willBeNull: 0,
    });
    const toFormula = previewConversion(rows(['a', 7, undefined]), 'p', 'text', 'formula');
    expect(toFormula).toMatchObject({ total: 3, convertible: 0, willBeNull: 2, alreadyEmpty: 1 });
    expect(planConversion(rows(['a', 7, undefined]), 'p', 'text', 'formula').map((u) => u.cells)).toEqual([
      { p: null },
      { p: null },
    ]);
  });

  it('leaves a same-type change alone', () => {
    expect(previewConversion(rows(['a']), 'p', 'text', 'text')).toMatchObject({ convertible: 1, samples: [] });
    expect(planConversion(rows(['a']), 'p', 'text', 'text')).toEqual([]);
  });
});

describe('deriveOptions and planOptionConversion', () => {
  const existing = [{ id: 'e1', label: 'Done', color: 'green' }];

  it('collects new labels once, first spelling, with palette colours after the existing ones', () => {
    const derived = deriveOptions(rows(['red', ' done ', 'Red', '', 'a, b', 7]), 'p', 'text', {}, existing);
    expect(derived.map((o) => [o.label, o.color])).toEqual([
      ['Done', 'green'],
      ['red', 'red'],
      ['a, b', 'orange'],
      ['7', 'yellow'],
    ]);
    expect(new Set(derived.map((o) => o.id)).size).toBe(4);
    const updates = planOptionConversion(rows(['red', 'Red', 'a, b', undefined]), 'p', 'text', 'select', {}, derived);
    expect(updates.map((u) => u.cells.p)).toEqual([derived[1].id, derived[1].id, derived[2].id]);
    // The text a, b is one option, and its parts a and b match none.
    expect(
      planOptionConversion(rows(['a, b', 'red, Done']), 'p', 'text', 'multi_select', {}, derived).map((u) => u.cells.p),
    ).toEqual([null, [derived[1].id, 'e1']]);
  });

  it('takes labels from the old options and only text elements of multi-selects', () => {
    const old = { options: [{ id: 'x1', label: 'Alpha' }, { label: 'Beta' }] };
    expect(deriveOptions(rows([['x1', 3, 'Beta', 'loose']]), 'p', 'multi_select', old, []).map((o) => o.label)).toEqual(
      ['Alpha', 'Beta', 'loose'],
    );
    expect(deriveOptions(rows(['x1', 'gone']), 'p', 'select', old, []).map((o) => [o.label, o.color])).toEqual([
      ['Alpha', 'gray'],
      ['gone', 'red'],
    ]);
  });

  it('converts other types through the cell rules with the given options', () => {
    const options = [{ id: 'n1', label: '42', color: 'gray' }];
    expect(planOptionConversion(rows([42, 5, undefined]), 'p', 'number', 'select', {}, options)).toEqual([
      { rowId: 'r0', cells: { p: 'n1' } },
      { rowId: 'r1', cells: { p: null } },
    ]);
  });
});
