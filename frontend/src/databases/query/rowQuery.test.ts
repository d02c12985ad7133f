import { describe, expect, it } from 'vitest';
import type { Row, RowFilter, RowSort } from '../../api';
import type { FormulaProperty } from '../formula/formula';
import { queryCachedRows, unevaluableFilters } from './rowQuery';

// The service's row-query cases, plus formula columns, which both sides evaluate by computed value.
const props: FormulaProperty[] = [
  { id: 'name', name: 'Name', type: 'text', config: {} },
  { id: 'qty', name: 'Qty', type: 'number', config: {} },
  { id: 'due', name: 'Due', type: 'date', config: {} },
  { id: 'done', name: 'Done', type: 'checkbox', config: {} },
  {
    id: 'status',
    name: 'Status',
    type: 'select',
    config: {
      options: [
        { id: 'o1', label: 'Todo', color: 'gray' },
        { id: 'o2', label: 'Doing', color: 'blue' },
        { label: 'Done', color: 'green' },
      ],
    },
  },
  {
    id: 'tags',
    name: 'Tags',
    type: 'multi_select',
    config: {
      options: [
        { id: 't1', label: 'red' },
        { id: 't2', label: 'blue' },
      ],
    },
  },
  { id: 'twice', name: 'Twice', type: 'formula', config: { formula: '{qty}*2' } },
  { id: 'label', name: 'Label', type: 'formula', config: { formula: 'CONCAT({name}, "!")' } },
];

const row = (id: string, cells: Record<string, unknown>): Row => ({
  id,
  database_id: 'db',
  cells: cells as Row['cells'],
  position: 0,
  created_by: '',
  created_at: '',
  updated_at: '',
});

const rows = [
  row('a', { name: 'Apple pie', qty: 10, due: { start: '2024-03-05' }, done: true, status: 'o1', tags: ['t1'] }),
  row('b', {
    name: 'banana',
    qty: '9',
    due: { start: '2024-03-05T23:30:00.000Z' },
    done: false,
    status: 'Doing',
    tags: ['t1', 't2'],
  }),
  row('c', { name: 'Cherry', qty: 100, due: '2024-01-01', status: 'Done' }),
  row('d', { name: '', qty: null, tags: [] }),
];

const ids = (filters: RowFilter[], sorts: RowSort[] = [], filterOp: 'and' | 'or' = 'and') =>
  queryCachedRows(rows, props, { filters, sorts, filterOp })
    .map((r) => r.id)
    .join('');

const f = (property_id: string, operator: string, value: unknown = ''): RowFilter => ({ property_id, operator, value });
const s = (property_id: string, direction: 'asc' | 'desc'): RowSort => ({ property_id, direction });

describe('filters on cached rows', () => {
  it.each<[string, RowFilter[], string]>([
    ['text contains ignores case', [f('name', 'contains', 'AN')], 'b'],
    ['text does not contain', [f('name', 'not_contains', 'an')], 'acd'],
    ['text is exactly', [f('name', 'equals', 'cherry')], 'c'],
    ['text starts / ends with', [f('name', 'starts_with', 'app'), f('name', 'ends_with', 'PIE')], 'a'],
    ['text empty', [f('name', 'is_empty')], 'd'],
    ['number compares numerically, numeric text included', [f('qty', 'greater_than', 9)], 'ac'],
    ['number below, not as text (9 < 10 < 100)', [f('qty', 'less_than', '10')], 'b'],
    ['number equals', [f('qty', 'equals', 9)], 'b'],
    ['number not equal keeps empty cells', [f('qty', 'not_equals', 10)], 'bcd'],
    ['number without value filters nothing', [f('qty', 'equals', '')], 'abcd'],
    ['number empty', [f('qty', 'is_empty')], 'd'],
    ['date is on, by calendar date', [f('due', 'equals', '2024-03-05')], 'ab'],
    ['date before', [f('due', 'less_than', '2024-03-01')], 'c'],
    ['date after', [f('due', 'greater_than', '2024-01-01')], 'ab'],
    ['date not empty', [f('due', 'is_not_empty')], 'abc'],
    ['checkbox checked', [f('done', 'is_checked')], 'a'],
    ['checkbox unchecked includes absent', [f('done', 'is_not_checked')], 'bcd'],
    ['select by option id, cells holding labels match', [f('status', 'equals', 'o2')], 'b'],
    ['option without id is known by its label', [f('status', 'equals', 'Done')], 'c'],
    ['select is not', [f('status', 'not_equals', 'o1')], 'bcd'],
    ['select empty', [f('status', 'is_empty')], 'd'],
    ['multi-select contains the option', [f('tags', 'equals', 't2')], 'b'],
    ['multi-select is not', [f('tags', 'not_equals', 't1')], 'cd'],
    ['empty array counts as empty', [f('tags', 'is_empty')], 'cd'],
    ['filter on a removed property is ignored', [f('gone', 'equals', 'x')], 'abcd'],
    ['AND of two', [f('tags', 'equals', 't1'), f('done', 'is_checked')], 'a'],
    ['formula by computed value: {Qty}*2 equals 20', [f('twice', 'equals', '20')], 'a'],
    ['formula is not empty (no Qty gives no value)', [f('twice', 'is_not_empty')], 'abc'],
    ['text formula contains', [f('label', 'contains', 'y!')], 'c'],
  ])('%s', (_name, filters, expected) => {
    expect(ids(filters)).toBe(expected);
  });

  it('OR matches any filter, and a filter still without value does not widen it', () => {
    expect(ids([f('name', 'equals', 'cherry'), f('done', 'is_checked')], [], 'or')).toBe('ac');
    expect(ids([f('name', 'equals', 'cherry'), f('name', 'contains', '')], [], 'or')).toBe('c');
  });
});

describe('dates on cached rows', () => {
  const dated = [
    row('evening', { due: '2024-03-05T18:00:00Z' }),
    row('impossible', { due: { start: '2024-02-30' } }),
    row('morning', { due: { start: '2024-03-05T09:00:00+01:00' } }),
    row('midnight', { due: '2024-03-05' }),
    row('basic', { due: { start: '20240304T2330Z' } }),
  ];
  const names = (query: { filters?: RowFilter[]; sorts?: RowSort[] }) =>
    queryCachedRows(dated, props, { filters: query.filters ?? [], sorts: query.sorts ?? [], filterOp: 'and' }).map(
      (r) => r.id,
    );

  it.each<[string, { filters?: RowFilter[]; sorts?: RowSort[] }, string[]]>([
    [
      'ascending by the whole instant, no date last',
      { sorts: [s('due', 'asc')] },
      ['basic', 'midnight', 'morning', 'evening', 'impossible'],
    ],
    [
      'descending, no date still last',
      { sorts: [s('due', 'desc')] },
      ['evening', 'morning', 'midnight', 'basic', 'impossible'],
    ],
    // The written calendar day, whatever the time: a day the calendar lacks is no date.
    ['is on the written day', { filters: [f('due', 'equals', '2024-03-05')] }, ['evening', 'morning', 'midnight']],
    [
      'after a day, without the impossible one',
      { filters: [f('due', 'greater_than', '2024-02-01')] },
      ['evening', 'morning', 'midnight', 'basic'],
    ],
    [
      'not on a day keeps the impossible one',
      { filters: [f('due', 'not_equals', '2024-03-05')] },
      ['impossible', 'basic'],
    ],
  ])('%s', (_name, query, expected) => {
    expect(names(query)).toEqual(expected);
  });
});

describe('sorts on cached rows', () => {
  it.each<[string, RowSort[], string]>([
    ['numbers ascending, empty last', [s('qty', 'asc')], 'bacd'],
    ['numbers descending, empty still last', [s('qty', 'desc')], 'cabd'],
    ['text ignores case', [s('name', 'asc')], 'abcd'],
    ['select follows the option order', [s('status', 'desc')], 'cbad'],
    ['dates', [s('due', 'asc')], 'cabd'],
    // a and b share a calendar day: the time of day decides before the next sort does.
    ['earlier sorts decide first, by the whole instant', [s('due', 'asc'), s('name', 'desc')], 'cabd'],
    ['ties of the first sort go to the next', [s('done', 'asc'), s('name', 'desc')], 'cbda'],
    ['formula numbers descending, empty last', [s('twice', 'desc')], 'cabd'],
  ])('%s', (_name, sorts, expected) => {
    expect(ids([], sorts)).toBe(expected);
  });

  it('filters and sorts together, on a formula column', () => {
    expect(ids([f('twice', 'is_not_empty')], [s('twice', 'desc')])).toBe('cab');
  });
});

describe('filters the local rules cannot decide', () => {
  it('names filters on missing columns and operators the type does not offer', () => {
    const gaps = unevaluableFilters(props, [
      f('gone', 'equals', 'x'),
      f('done', 'equals', 'x'),
      f('qty', 'greater_than', 1),
      f('name', 'contains', 'a'),
    ]);
    expect(gaps.map((g) => g.property_id)).toEqual(['gone', 'done']);
  });
});
