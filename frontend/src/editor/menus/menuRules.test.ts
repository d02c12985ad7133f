import { describe, expect, it } from 'vitest';
import { SLASH_ITEMS, filterSlashItems, groupByCategory, moveHighlight } from './slashItems';
import { daysUntilNext, mentionItems } from './mentionItems';

const titles = (query: string) => filterSlashItems(query).map((i) => i.title);

describe('slash menu items', () => {
  it('holds 24 items in 8 categories', () => {
    expect(SLASH_ITEMS).toHaveLength(24);
    expect(groupByCategory(SLASH_ITEMS).map((g) => g.heading)).toEqual([
      'Text',
      'Lists',
      'Code',
      'Media',
      'Callouts',
      'Layout',
      'Database',
      'Pages',
    ]);
  });

  it.each([
    ['col', ['Toggle', '2 Columns', '3 Columns']],
    ['h2', ['Heading 2']],
    ['xyz', []],
    ['VIDEO', ['YouTube']],
    ['  two   side ', ['2 Columns']],
    ['list', ['Bullet List', 'Numbered List', 'Task List']],
  ])('the query %j shows %j', (query, expected) => {
    expect(titles(query)).toEqual(expected);
  });

  it('an empty query shows everything in table order', () => {
    expect(titles('')).toEqual(SLASH_ITEMS.map((i) => i.title));
  });

  it.each([
    [0, 5, -1, true, 4],
    [4, 5, 1, true, 0],
    [0, 5, -1, false, 0],
    [4, 5, 1, false, 4],
    [2, 5, 1, false, 3],
    [0, 0, 1, true, 0],
  ] as const)('from %i of %i by %i (wrap %s) lands on %i', (from, count, step, wrap, expected) => {
    expect(moveHighlight(from, count, step, wrap)).toBe(expected);
  });
});

describe('mention items', () => {
  const pages = Array.from({ length: 7 }, (_, i) => ({ id: `p${i}`, title: i === 6 ? '' : `Topic ${i}`, icon: null }));
  const members = [
    { user_id: 'u1', name: 'Tom' },
    { user_id: 'u2', name: 'Ada' },
  ];
  // A Wednesday.
  const now = new Date(2026, 11, 16, 10, 0);

  it('lists dates, then at most five pages, then members', () => {
    const items = mentionItems('', pages, members, now);
    expect(items.map((i) => `${i.type}:${i.title}`)).toEqual([
      'date:Today',
      'date:Tomorrow',
      'date:Yesterday',
      'date:Next Monday',
      'date:Next Friday',
      'page:Topic 0',
      'page:Topic 1',
      'page:Topic 2',
      'page:Topic 3',
      'page:Topic 4',
      'user:Tom',
      'user:Ada',
    ]);
    expect(items.slice(0, 5).map((i) => (i.type === 'date' ? i.date : ''))).toEqual([
      '2026-12-16',
      '2026-12-17',
      '2026-12-15',
      '2026-12-21',
      '2026-12-18',
    ]);
  });

  it('filters every kind by the lower-cased query', () => {
    expect(mentionItems('TO', pages, members, now).map((i) => i.title)).toEqual([
      'Today',
      'Tomorrow',
      'Topic 0',
      'Topic 1',
      'Topic 2',
      'Topic 3',
      'Topic 4',
      'Tom',
    ]);
  });

  it.each([
    // today's weekday, the weekday looked for, days until it
    [1, 1, 7],
    [0, 1, 1],
    [2, 1, 6],
    [5, 5, 7],
    [6, 5, 6],
  ])('from weekday %i the next weekday %i is %i days later', (today, weekday, days) => {
    expect(daysUntilNext(today, weekday)).toBe(days);
  });

  it('"Next Monday" on a Monday is a week later', () => {
    const monday = new Date(2026, 11, 14, 9, 0);
    const next = mentionItems('next monday', [], [], monday);
    expect(next).toEqual([{ type: 'date', id: 'nextmon', title: 'Next Monday', icon: '📅', date: '2026-12-21' }]);
  });
});
