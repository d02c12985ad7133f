import { describe, expect, it, vi } from 'vitest';
// A zone with daylight saving, ahead of UTC: just after local midnight the UTC date is still yesterday's.
vi.stubEnv('TZ', 'Europe/Paris');
import { dragWidths, evenColumnWidth, planColumnCleanup, type ColumnState } from './columnRules';
import { dateLabel, daysBetween, parseCalendarDate } from './dateLabel';
import { calloutIcon } from './callout';

const words = { today: 'Today', tomorrow: 'Tomorrow', yesterday: 'Yesterday', prefix: '📅 ' };

describe('column widths', () => {
  it.each<[string, number, number, number, number, number]>([
    ['+30 %', 0.5, 0.5, 0.3, 0.8, 0.2],
    ['+45 % stops the right column at 0.1', 0.5, 0.5, 0.45, 0.9, 0.1],
    ['-45 % stops the left column at 0.1', 0.5, 0.5, -0.45, 0.1, 0.9],
    ['past both edges keeps both at 0.1 or more', 0.15, 0.15, 0.5, 0.2, 0.1],
  ])('dragging %s', (_n, a, b, delta, left, right) => {
    expect(dragWidths(a, b, delta)).toEqual({ left, right });
  });

  it.each([
    [1, 1],
    [2, 0.5],
    [3, 0.3333],
    [4, 0.25],
  ])('%i new columns get %f each', (n, width) => {
    expect(evenColumnWidth(n)).toBe(width);
  });
});

describe('column clean-up', () => {
  const full: ColumnState = { empty: false, emptiedNow: false, holdsSelection: false };
  const emptied: ColumnState = { empty: true, emptiedNow: true, holdsSelection: false };
  const fresh: ColumnState = { empty: true, emptiedNow: false, holdsSelection: false };
  it.each<[string, ColumnState[], ReturnType<typeof planColumnCleanup>]>([
    ['a new row of empty columns stays', [fresh, fresh], null],
    ['emptied left of two unwraps the right', [emptied, full], { kind: 'unwrap', keep: 1 }],
    ['emptied column holding the cursor stays', [{ ...emptied, holdsSelection: true }, full], null],
    ['one of three emptied gives two halves', [full, emptied, full], { kind: 'rebuild', keep: [0, 2], width: 0.5 }],
    ['every column emptied deletes the row', [emptied, emptied], { kind: 'delete' }],
    [
      'an untouched empty column is kept beside an emptied one',
      [fresh, emptied, full],
      { kind: 'rebuild', keep: [0, 2], width: 0.5 },
    ],
  ])('%s', (_n, columns, plan) => {
    expect(planColumnCleanup(columns)).toEqual(plan);
  });
});

describe('date labels', () => {
  // 00:30 local on the day clocks go forward: 23:30 UTC the day before.
  const now = new Date(2026, 2, 29, 0, 30);
  it('runs where the UTC date differs from the local one', () => {
    expect(now.toISOString().slice(0, 10)).toBe('2026-03-28');
  });
  it.each<[string, unknown, string]>([
    ['today', '2026-03-29', 'Today'],
    ['tomorrow', '2026-03-30', 'Tomorrow'],
    ['yesterday, across the 23-hour day', '2026-03-28', 'Yesterday'],
    [
      'a later date this year',
      '2026-07-04',
      `📅 ${new Intl.DateTimeFormat('en', { month: 'short', day: 'numeric' }).format(new Date(2026, 6, 4))}`,
    ],
    ['another year shows the year', '2025-12-31', '📅 Dec 31, 2025'],
    ['not a date stays raw', 'next week', 'next week'],
    ['an impossible day stays raw', '2026-02-30', '2026-02-30'],
    ['missing is empty', null, ''],
  ])('%s', (_n, stored, label) => {
    expect(dateLabel(stored, now, 'en', words)).toBe(label);
  });

  it('counts calendar days, not 24-hour spans', () => {
    const from = parseCalendarDate('2026-03-28');
    const to = parseCalendarDate('2026-11-01');
    expect(from && to && daysBetween(from, to)).toBe(218);
  });
});

describe('callout icons', () => {
  it.each([
    ['info', 'ℹ️'],
    ['warning', '⚠️'],
    ['tip', '💡'],
    ['error', '🚨'],
    ['unknown', '💡'],
    ['toString', '💡'],
  ])('%s shows %s', (type, icon) => {
    expect(calloutIcon(type)).toBe(icon);
  });
});
