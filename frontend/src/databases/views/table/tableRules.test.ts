import { describe, expect, it } from 'vitest';
import type { Row } from '../../../api';
import type { CellProperty } from '../../cells/cellValues';
import {
  cellSummaryText,
  clampWidth,
  columnsInSight,
  headerSorted,
  hiddenColumnsText,
  moveRow,
  rowCountText,
  tabTarget,
  verticalTarget,
} from './tableRules';

const row = (id: string, position: number, cells: Record<string, unknown> = {}): Row =>
  ({ id, database_id: 'db', cells, position, created_by: '', created_at: '', updated_at: '' }) as Row;

describe('column widths', () => {
  it.each([
    [100 + 500, 600],
    [100 - 300, 80],
    [200 + 900, 800],
    [123.6, 124],
  ])('%d px ends at %d px', (width, expected) => expect(clampWidth(width)).toBe(expected));
});

describe('header sort compares by type', () => {
  const prop = (type: string, config: Record<string, unknown> = {}): CellProperty => ({
    id: 'p',
    name: 'P',
    type,
    config,
  });
  const order = (property: CellProperty, values: unknown[], direction: 'asc' | 'desc' = 'asc') =>
    headerSorted(
      values.map((v, i) => ({ id: String(i), v })),
      property,
      direction,
      (r) => r.v,
      'en',
    ).map((r) => r.v);

  it.each<[string, CellProperty, unknown[], unknown[]]>([
    ['numbers numerically, not as text', prop('number'), [10, 9, 100, null], [null, 9, 10, 100]],
    ['formula numbers numerically', prop('formula'), [20, 3, 100], [3, 20, 100]],
    [
      'dates by date, whatever their form',
      prop('date'),
      [{ start: '2024-03-05' }, { start: '2023-12-31T10:00:00Z' }, { start: '2024-01-10' }],
      [{ start: '2023-12-31T10:00:00Z' }, { start: '2024-01-10' }, { start: '2024-03-05' }],
    ],
    [
      'selects by option label, not id',
      prop('select', {
        options: [
          { id: 'z', label: 'Apple' },
          { id: 'a', label: 'Zebra' },
        ],
      }),
      ['a', 'z'],
      ['z', 'a'],
    ],
    ['text with the locale comparison', prop('text'), ['b', 'A', 'a10', 'a9'], ['A', 'a9', 'a10', 'b']],
  ])('%s', (_name, property, values, expected) => expect(order(property, values)).toEqual(expected));

  it('descending reverses it and leaves the given rows alone', () => {
    const values = [10, 9, 100];
    expect(order(prop('number'), values, 'desc')).toEqual([100, 10, 9]);
    expect(values).toEqual([10, 9, 100]);
  });
});

describe('row moves', () => {
  const rows = [row('a', 1), row('b', 2), row('c', 3)];
  it.each<[string, number, number, string, Array<{ rowId: string; position: number }>]>([
    ['dropped first gets half of the next position', 2, 0, 'cab', [{ rowId: 'c', position: 0.5 }]],
    ['dropped last gets the previous position + 1', 0, 2, 'bca', [{ rowId: 'a', position: 4 }]],
    ['dropped between takes the mean', 0, 1, 'bac', [{ rowId: 'a', position: 2.5 }]],
  ])('%s', (_name, from, to, order, positions) => {
    const move = moveRow(rows, from, to)!;
    expect(move.rows.map((r) => r.id).join('')).toBe(order);
    expect(move.positions).toEqual(positions);
  });

  it('does nothing when a row is dropped on itself', () => expect(moveRow(rows, 1, 1)).toBeNull());

  it('renumbers every row once repeated midpoints would make two positions equal', () => {
    let current = [row('a', 1), row('b', 1 + Number.EPSILON), row('c', 3)];
    const move = moveRow(current, 2, 1)!;
    current = move.rows;
    expect(current.map((r) => r.id).join('')).toBe('acb');
    expect(current.map((r) => r.position)).toEqual([1, 2, 3]);
    expect(move.positions).toEqual([
      { rowId: 'c', position: 2 },
      { rowId: 'b', position: 3 },
    ]);
    expect(new Set(current.map((r) => r.position)).size).toBe(3);
  });

  it('keeps positions distinct through many moves to the front', () => {
    let current = [row('a', 1), row('b', 2)];
    for (let i = 0; i < 1200; i++) {
      const move = moveRow(current, 1, 0)!;
      current = move.rows;
      const [first, second] = current;
      expect(first!.position).toBeLessThan(second!.position);
    }
  });
});

describe('footer texts', () => {
  it.each([
    [1, '1 row', '1 hidden column'],
    [2, '2 rows', '2 hidden columns'],
  ])('%d', (n, rowsText, hiddenText) => {
    expect(rowCountText(n)).toBe(rowsText);
    expect(hiddenColumnsText(n)).toBe(hiddenText);
  });
});

describe('keyboard moves', () => {
  it.each<[string, { row: number; column: number }, boolean, { row: number; column: number } | null]>([
    ['Tab to the next column', { row: 0, column: 0 }, false, { row: 0, column: 1 }],
    ['Tab after the last column wraps to the next row', { row: 0, column: 2 }, false, { row: 1, column: 0 }],
    ['Tab at the very last cell stays', { row: 1, column: 2 }, false, null],
    ['Shift+Tab back a column', { row: 1, column: 1 }, true, { row: 1, column: 0 }],
    ['Shift+Tab stops at the first column', { row: 1, column: 0 }, true, null],
  ])('%s', (_name, at, back, expected) => expect(tabTarget(at, 2, 3, back)).toEqual(expected));

  it('arrows stop at the first and last rows', () => {
    expect(verticalTarget({ row: 0, column: 1 }, 2, -1)).toBeNull();
    expect(verticalTarget({ row: 0, column: 1 }, 2, 1)).toEqual({ row: 1, column: 1 });
    expect(verticalTarget({ row: 1, column: 1 }, 2, 1)).toBeNull();
  });
});

describe('cell summary text', () => {
  const p = (type: string, config: Record<string, unknown> = {}): CellProperty => ({
    id: 'p',
    name: 'P',
    type,
    config,
  });
  const options = {
    options: [
      { id: 'o1', label: 'Red' },
      { id: 'o2', label: 'Blue' },
    ],
  };
  it.each<[string, CellProperty, unknown, string | null]>([
    ['empty text', p('text'), '', null],
    ['long text cut at 60', p('text'), 'x'.repeat(80), 'x'.repeat(60)],
    ['number', p('number'), 4.5, '4.5'],
    ['checkbox on', p('checkbox'), true, '✓'],
    ['checkbox off', p('checkbox'), false, '✗'],
    ['date without start', p('date'), {}, null],
    ['date', p('date'), { start: '2024-03-05' }, 'Mar 5, 2024'],
    ['select by id', p('select', options), 'o2', 'Blue'],
    ['select by label', p('select', options), 'Red', 'Red'],
    ['select unknown', p('select', options), 'x', 'x'],
    ['multi-select with a stray value', p('multi_select', options), ['o1', 'zz'], 'Red, zz'],
    ['empty multi-select', p('multi_select', options), [], null],
    ['formula', p('formula'), 3, null],
    ['page', p('page'), ['x'], null],
  ])('%s', (_name, property, value, expected) => expect(cellSummaryText(property, value, 'en-US')).toBe(expected));
});

describe('columnsInSight', () => {
  // Row numbers take 40 px; four columns of 200 px, the second widened to 300 px: 40-240-540-740-940.
  const columns = [{ id: 'a' }, { id: 'b' }, { id: 'c' }, { id: 'd' }];
  const widths = { b: 300 };
  it.each([
    ['no layout yet: all', 0, null, [0, 3]],
    ['the first two in sight, one more', 0, 300, [0, 2]],
    ['the third alone in sight, one on each side', 560, 700, [1, 3]],
    ['an edge touching a column does not show it', 240, 540, [0, 2]],
    ['past the last column: none', 1000, 1200, [0, -1]],
  ] as const)('%s', (_name, left, right, expected) => {
    expect(columnsInSight(columns, widths, left, right)).toEqual(expected);
  });
});
