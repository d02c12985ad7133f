// The board, calendar and chart rules.
import { describe, expect, it } from 'vitest';
import {
  calendarDays,
  calendarProperties,
  dayKey,
  eventColor,
  eventDay,
  eventsByDay,
  popoverPlace,
  rescheduled,
} from './calendar/calendarRules';
import { buildChartData, chartGroupLabel, chartSettings, pieLabel, valueLabel, yChoicePatch } from './chart/chartRules';
import {
  cardTitle,
  groupCards,
  groupingProperty,
  kanbanColumns,
  keepUnchangedColumns,
  moveColumn,
  nextRevealCount,
  planCardMove,
  reuseEqualRows,
  positionForIndex,
} from './kanban/kanbanRules';

const status = {
  id: 's',
  name: 'Status',
  type: 'select',
  config: {
    options: [
      { id: 'a', label: 'Todo', color: 'red' },
      { id: 'b', label: 'Doing', color: 'blue' },
      { label: 'Done', color: 'green' },
    ],
  },
};
const row = (id: string, value: unknown, position: number) => ({
  id,
  cells: value === undefined ? {} : { s: value },
  position,
});

describe('kanban', () => {
  it.each([
    ['no saved order', undefined, false, ['a', 'b', 'Done', null]],
    ['a partial order first, the rest in option order', ['Done', 'zzz'], false, ['Done', 'a', 'b', null]],
    ['the no-value column placed first', [null, 'b'], false, [null, 'b', 'a', 'Done']],
    ['hidden no-value column', ['b'], true, ['b', 'a', 'Done']],
  ])('columns: %s', (_name, order, hide, ids) => {
    expect(kanbanColumns(status, order, hide).map((c) => c.id)).toEqual(ids);
  });

  it('groups by id, by label, and empty values into the no-value column; other values nowhere', () => {
    const rows = [
      row('1', 'a', 3),
      row('2', 'Todo', 1),
      row('3', '', 0),
      row('4', undefined, 2),
      row('5', 'ghost', 0),
      row('6', 'Done', 5),
    ];
    const groups = groupCards(rows, status);
    expect(groups.get('a')!.map((r) => r.id)).toEqual(['2', '1']);
    expect(groups.get('')!.map((r) => r.id)).toEqual(['3', '4']);
    expect(groups.get('Done')!.map((r) => r.id)).toEqual(['6']);
    expect([...groups.values()].flat().some((r) => r.id === '5')).toBe(false);
  });

  it('a regrouping keeps the list of every column whose rows are the same, in the same order', () => {
    const [r1, r2, r3, r4] = [row('1', 'a', 1), row('2', 'a', 2), row('3', 'b', 1), row('4', null, 1)];
    const previous = groupCards([r1!, r2!, r3!, r4!], status);
    const moved = { ...r2!, position: 0 };
    const next = keepUnchangedColumns(previous, groupCards([r1!, moved, r3!, r4!, row('5', 'b', 2)], status));
    expect(next.get('a')).not.toBe(previous.get('a'));
    expect(next.get('a')!.map((r) => r.id)).toEqual(['2', '1']);
    expect(next.get('b')).not.toBe(previous.get('b'));
    expect(next.get('')).toBe(previous.get(''));
  });

  it('a reload keeps the previous copy of each row that did not change', () => {
    const stamp = (r: ReturnType<typeof row>, updated_at: string) => ({ ...r, updated_at });
    const kept = stamp(row('1', 'a', 1), 't1');
    const edited = stamp(row('2', 'a', 2), 't1');
    const moved = stamp(row('3', 'b', 3), 't1');
    const previous = new Map([kept, edited, moved].map((r) => [r.id, r]));
    const reloaded = [
      stamp(row('1', 'a', 1), 't1'),
      stamp(row('2', 'b', 2), 't2'),
      stamp(row('3', 'b', 4), 't1'),
      stamp(row('4', 'a', 5), 't1'),
    ];
    const next = reuseEqualRows(previous, reloaded);
    expect(next[0]).toBe(kept);
    expect(next.slice(1)).toEqual(reloaded.slice(1));
    expect(next.slice(1).every((r, i) => r === reloaded[i + 1])).toBe(true);
  });

  it.each([
    ['a step short of the longest column', 12, 40, 18],
    ['the step reaching the longest column', 12, 18, Infinity],
    ['past the longest column', 12, 5, Infinity],
  ])('reveal: %s', (_name, shown, longest, expected) => {
    expect(nextRevealCount(shown, longest, 6)).toBe(expected);
  });

  it.each([
    ['select qualifies', 's', 's'],
    ['multi-select does not', 'm', null],
    ['no id', null, null],
  ])('grouping property: %s', (_name, id, expected) => {
    const props = [status, { id: 'm', name: 'Tags', type: 'multi_select', config: {} }];
    expect(groupingProperty(props, id)?.id ?? null).toBe(expected);
  });

  it.each([
    ['no cards', [], 0, 1],
    ['before the first', [5, 9], 0, 4],
    ['past the end', [5, 9], 2, 10],
    ['between two', [5, 9], 1, 7],
  ])('positionForIndex: %s', (_name, positions, i, expected) => {
    expect(
      positionForIndex(
        positions.map((position) => ({ position })),
        i,
      ),
    ).toBe(expected);
  });

  const column = [row('1', 'a', 1), row('2', 'a', 2), row('3', 'a', 3)];
  it.each([
    ['just above itself', column[0], { columnId: 'a', index: 0 }, column, null],
    ['just below itself', column[0], { columnId: 'a', index: 1 }, column, null],
    [
      'from the top to between the second and third',
      column[0],
      { columnId: 'a', index: 2 },
      column,
      { cells: {}, position: 2.5, value: 'a' },
    ],
    [
      'to the top of another column',
      row('9', 'b', 7),
      { columnId: 'a', index: 0 },
      column,
      { cells: { s: 'a' }, position: 0, value: 'a' },
    ],
    [
      'into an empty column',
      column[1],
      { columnId: 'b', index: 0 },
      [],
      { cells: { s: 'b' }, position: 1, value: 'b' },
    ],
    [
      'to the no-value column stores the empty text',
      column[2],
      { columnId: null, index: 0 },
      [row('7', null, 4)],
      { cells: { s: '' }, position: 3, value: '' },
    ],
    [
      'a label-held card moved in its column is stored by id',
      row('8', 'Todo', 0),
      { columnId: 'a', index: 3 },
      [row('8', 'Todo', 0), ...column],
      { cells: { s: 'a' }, position: 2.5, value: 'a' },
    ],
  ])('card move: %s', (_name, card, target, cards, expected) => {
    expect(planCardMove(card!, status, target, cards)).toEqual(expected);
  });

  it.each([
    ['into its own gap', 1, 1, false, null],
    ['into the next gap', 1, 2, false, null],
    ['first to last', 0, 4, false, ['b', 'Done', null, 'a']],
    ['last to first', 3, 0, false, [null, 'a', 'b', 'Done']],
    ['with the no-value column hidden, null ends the order', 0, 2, true, ['b', 'a', 'Done', null]],
  ])('column move: %s', (_name, s, t, hidden, expected) => {
    expect(moveColumn(kanbanColumns(status, undefined, hidden), s, t, hidden)).toEqual(expected);
  });

  it.each([
    ['select label', status, 'a', 'Todo'],
    ['select without a match', status, 'zz', ''],
    [
      'multi-select with a raw value',
      { id: 'm', name: 'M', type: 'multi_select', config: status.config },
      ['a', 'zz'],
      'Todo, zz',
    ],
    ['checkbox', { id: 'c', name: 'C', type: 'checkbox', config: {} }, false, '✗'],
    ['empty', { id: 't', name: 'T', type: 'text', config: {} }, '', ''],
  ])('card title: %s', (_name, property, value, title) => {
    expect(cardTitle(property, value)).toBe(title);
  });
});

describe('calendar', () => {
  it.each([
    ['a month starting on Sunday shows six days before', 2024, 8, '2024-08-26'],
    ['February 2021 starts on Monday', 2021, 1, '2021-02-01'],
    ['a month starting on Wednesday', 2024, 4, '2024-04-29'],
  ])('%s', (_name, year, month, first) => {
    const days = calendarDays(year, month);
    expect(days).toHaveLength(42);
    expect(dayKey(days[0]!)).toBe(first);
    expect(days[0]!.getDay()).toBe(1);
  });

  // The settings' "Start week on Monday": 1 starts the grid on Monday, 0 on Sunday.
  it.each<[string, number, number, 0 | 1, string]>([
    ['September 2024 (1st a Sunday), week from Monday', 2024, 8, 1, '2024-08-26'],
    ['September 2024 (1st a Sunday), week from Sunday', 2024, 8, 0, '2024-09-01'],
    ['February 2021 (1st a Monday), week from Monday', 2021, 1, 1, '2021-02-01'],
    ['February 2021 (1st a Monday), week from Sunday', 2021, 1, 0, '2021-01-31'],
    ['June 2024 (1st a Saturday), week from Monday', 2024, 5, 1, '2024-05-27'],
    ['June 2024 (1st a Saturday), week from Sunday', 2024, 5, 0, '2024-05-26'],
    ['January 2025 across the year, week from Sunday', 2025, 0, 0, '2024-12-29'],
  ])('grid by week start: %s', (_name, year, month, firstWeekday, first) => {
    const days = calendarDays(year, month, firstWeekday);
    expect(dayKey(days[0]!)).toBe(first);
    expect(days[0]!.getDay()).toBe(firstWeekday);
    expect(dayKey(days[41]!)).toBe(
      dayKey(new Date(days[0]!.getFullYear(), days[0]!.getMonth(), days[0]!.getDate() + 41)),
    );
  });

  it.each([
    ['a calendar date', { start: '2024-03-05' }, '2024-03-05'],
    ['a late UTC time stays on its written day', { start: '2024-03-05T23:30:00Z' }, '2024-03-05'],
    ['a plain text date', '2024-03-05', '2024-03-05'],
    ['no date', { start: 'soon' }, null],
    ['a number', 5, null],
  ])('event day: %s', (_name, value, day) => {
    expect(eventDay(value)).toBe(day);
  });

  it('lists the events of each day in row order', () => {
    const rows = ['2024-03-05', '2024-03-06', '2024-03-05T09:00:00Z', 'x'].map((start, i) => ({
      id: String(i),
      cells: { d: { start } },
    }));
    const days = eventsByDay(rows, 'd');
    expect(days.get('2024-03-05')!.map((r) => r.id)).toEqual(['0', '2']);
    expect(days.size).toBe(2);
  });

  it.each([
    ['on its own day nothing changes', { start: '2024-03-05T10:00:00Z' }, '2024-03-05', null],
    ['a time of day is dropped', { start: '2024-03-05T10:00:00Z' }, '2024-03-07', { start: '2024-03-07' }],
    [
      'a multi-day event keeps its length',
      { start: '2024-03-05', end: '2024-03-07' },
      '2024-03-30',
      { start: '2024-03-30', end: '2024-04-01' },
    ],
    [
      'an end with a time moves by whole days',
      { start: '2024-03-05', end: '2024-03-06T12:00:00Z' },
      '2024-03-04',
      { start: '2024-03-04', end: '2024-03-05T12:00:00Z' },
    ],
    ['a plain text date', '2024-03-05', '2024-03-01', { start: '2024-03-01' }],
    [
      "another client's fields stay",
      { start: '2024-03-05', end: '2024-03-06', time_zone: 'Europe/Berlin', note: { kept: [1] } },
      '2024-03-08',
      { start: '2024-03-08', end: '2024-03-09', time_zone: 'Europe/Berlin', note: { kept: [1] } },
    ],
    ['an end that is no date stays', { start: '2024-03-05', end: 7 }, '2024-03-08', { start: '2024-03-08', end: 7 }],
  ])('reschedule: %s', (_name, value, day, expected) => {
    expect(rescheduled(value, day)).toEqual(expected);
  });

  it('picks the named properties, else the first of their type; colours by option, else indigo', () => {
    const props = [
      { id: 't', name: 'T', type: 'text', config: {} },
      { id: 'd1', name: 'D1', type: 'date', config: {} },
      { id: 'd2', name: 'D2', type: 'date', config: {} },
      status,
    ];
    expect(calendarProperties(props, 'd2', null, 'nope')).toMatchObject({
      date: { id: 'd2' },
      title: { id: 't' },
      color: { id: 's' },
    });
    expect(calendarProperties(props, 't', 's', null).date!.id).toBe('d1');
    expect(calendarProperties([props[0]!], null, null, null)).toMatchObject({ date: null, color: null });
    expect([eventColor(status, 'b'), eventColor(status, 'zz'), eventColor(null, 'b')]).toEqual([
      'blue',
      'indigo',
      'indigo',
    ]);
  });

  it.each([
    ['below the button', { top: 100, bottom: 120, left: 50 }, { top: 128, left: 50, maxHeight: 664 }],
    ['above it near the bottom edge', { top: 700, bottom: 720, left: 50 }, { bottom: 108, left: 50, maxHeight: 684 }],
    ['kept off the right edge', { top: 100, bottom: 120, left: 1000 }, { top: 128, left: 776, maxHeight: 664 }],
  ])('popover: %s', (_name, button, place) => {
    expect(popoverPlace(button, { width: 1024, height: 800 })).toEqual(place);
  });
});

describe('chart', () => {
  const props = [
    { id: 'c', name: 'Category', type: 'text', config: {} },
    { id: 'amt', name: 'Amount', type: 'number', config: {} },
    { id: 'f', name: 'Double', type: 'formula', config: { formula: '{amt}*2' } },
    {
      id: 'tags',
      name: 'Tags',
      type: 'multi_select',
      config: {
        options: [
          { id: 'A', label: 'A', color: 'red' },
          { id: 'B', label: 'B', color: 'blue' },
        ],
      },
    },
  ];
  const rows = [
    { cells: { c: 'A', amt: 10, tags: ['A', 'B'] } },
    { cells: { c: 'B', amt: 5, tags: ['A'] } },
    { cells: { c: 'A', amt: '7' } },
    { cells: { amt: 'lots' } },
  ];
  it.each([
    [
      'sum in order of first occurrence',
      'c',
      'amt',
      'sum',
      [],
      [
        ['A', 17],
        ['B', 5],
        ['(empty)', 0],
      ],
    ],
    [
      'count with a Y property counts rows',
      'c',
      'amt',
      'count',
      [],
      [
        ['A', 2],
        ['B', 1],
        ['(empty)', 1],
      ],
    ],
    [
      'avg, min, max',
      'c',
      'amt',
      'avg',
      [],
      [
        ['A', 8.5],
        ['B', 5],
        ['(empty)', 0],
      ],
    ],
    [
      'sorted by the Y value descending',
      'c',
      'amt',
      'sum',
      [{ property_id: 'amt', direction: 'desc' }],
      [
        ['A', 17],
        ['B', 5],
        ['(empty)', 0],
      ],
    ],
    [
      'sorted by the Y value ascending',
      'c',
      'amt',
      'sum',
      [{ property_id: 'amt', direction: 'asc' }],
      [
        ['(empty)', 0],
        ['B', 5],
        ['A', 17],
      ],
    ],
    [
      'sorted by the X label',
      'c',
      null,
      'count',
      [{ property_id: 'c', direction: 'desc' }],
      [
        ['B', 1],
        ['A', 2],
        ['(empty)', 1],
      ],
    ],
    [
      'a formula property aggregates its results',
      'c',
      'f',
      'max',
      [],
      [
        ['A', 20],
        ['B', 10],
        ['(empty)', 0],
      ],
    ],
    [
      'multi-select combinations are groups',
      'tags',
      null,
      'count',
      [],
      [
        ['A, B', 1],
        ['A', 1],
        ['(empty)', 2],
      ],
    ],
    [
      'a deleted X property with Y: one point per row',
      'gone',
      'amt',
      'sum',
      [],
      [
        ['Row 1', 10],
        ['Row 2', 5],
        ['Row 3', 7],
        ['Row 4', 0],
      ],
    ],
    ['a deleted X property without Y: all rows', 'gone', null, 'sum', [], [['All rows', 4]]],
  ])('buildChartData: %s', (_name, x, y, aggregation, sorts, points) => {
    const data = buildChartData(rows, props, x, y, aggregation as 'sum', sorts as never);
    expect(data.map((p) => [p.label, p.value])).toEqual(points);
  });

  it.each([
    ['empty', { type: 'text', config: {} }, '', '(empty)'],
    ['text cut at 40', { type: 'text', config: {} }, 'x'.repeat(50), 'x'.repeat(40)],
    ['checkbox', { type: 'checkbox', config: {} }, false, 'Unchecked'],
    ['select by id', props[3]!, 'A', 'A'],
    ['date without start', { type: 'date', config: {} }, { end: '2024-01-01' }, '(empty)'],
  ])('group label: %s', (_name, property, value, label) => {
    expect(chartGroupLabel(property, value)).toBe(label);
  });

  it('labels, settings and the Y choice', () => {
    expect(valueLabel(props[1], 'sum')).toBe('Sum of Amount');
    expect(valueLabel(props[1], 'count')).toBe('Count');
    expect(valueLabel(undefined, 'avg')).toBe('Value');
    expect(pieLabel('abcdefghijklmnopqrst', 0.256)).toBe('abcdefghijklmno… (26%)');
    expect(chartSettings({ chart_type: 'radar', chart_color_scheme: 'neon' })).toEqual({
      type: 'bar',
      x: null,
      y: null,
      aggregation: 'count',
      scheme: 'default',
    });
    expect(yChoicePatch('amt', 'count')).toEqual({ chart_y_property: 'amt', chart_y_aggregation: 'sum' });
    expect(yChoicePatch('amt', 'max')).toEqual({ chart_y_property: 'amt', chart_y_aggregation: 'max' });
    expect(yChoicePatch(null, 'max')).toEqual({ chart_y_property: null, chart_y_aggregation: 'count' });
  });
});
