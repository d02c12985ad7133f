import { describe, expect, it } from 'vitest';
import type { Page } from '../api/types';
import { pageRecord } from '../api/testing/records';
import { applyMove, dropZoneAt, planDrop, reorderList } from './dropRules';
import { buildPageTree, idsWithChildren, isDescendant } from './pageTree';
import { filterTrash, notificationAge, shortcutHint, trashBadge, trashDaysLeft, unreadBadge } from './sidebarRules';

const page = (id: string, parent_id: string | null, position: number): Page => pageRecord(id, { parent_id, position });

const shape = (nodes: ReturnType<typeof buildPageTree>): unknown =>
  nodes.map((n) => (n.children.length ? { [n.id]: shape(n.children) } : n.id));

describe('buildPageTree', () => {
  it('nests by parent, sorts by position and shows orphans as roots', () => {
    const tree = buildPageTree([
      page('b', null, 2),
      page('a', null, 1),
      page('a2', 'a', 5),
      page('a1', 'a', 1),
      page('o', 'gone', 0),
    ]);
    expect(shape(tree)).toEqual(['o', { a: ['a1', 'a2'] }, 'b']);
  });

  it('keeps every page of a parent cycle, at the top level, without hanging', () => {
    const pages = [page('x', 'y', 1), page('y', 'z', 2), page('z', 'x', 3), page('k', 'x', 1), page('self', 'self', 4)];
    const tree = buildPageTree(pages);
    const all: string[] = [];
    const walk = (ns: typeof tree) =>
      ns.forEach((n) => {
        all.push(n.id);
        walk(n.children);
      });
    walk(tree);
    expect(all.sort()).toEqual(['k', 'self', 'x', 'y', 'z']);
    expect(tree.map((n) => n.id).sort()).toEqual(['self', 'x', 'y', 'z']);
    expect(tree.find((n) => n.id === 'x')?.children.map((n) => n.id)).toEqual(['k']);
    expect(idsWithChildren(tree).length).toBeGreaterThan(0);
  });

  it('isDescendant stops on loops', () => {
    const pages = [page('a', null, 1), page('b', 'a', 1), page('c', 'b', 1), page('p', 'q', 1), page('q', 'p', 1)];
    expect(isDescendant(pages, 'a', 'c')).toBe(true);
    expect(isDescendant(pages, 'c', 'a')).toBe(false);
    expect(isDescendant(pages, 'a', 'p')).toBe(false);
  });
});

describe('drop zones and positions', () => {
  it.each([
    [0, 'before'],
    [7, 'before'],
    [8, 'child'],
    [24, 'child'],
    [25, 'after'],
    [31, 'after'],
  ] as const)('offset %d of 32 is %s', (y, zone) => expect(dropZoneAt(y, 32)).toBe(zone));

  const pages = [
    page('r1', null, 4),
    page('r2', null, 10),
    page('p', 'r2', 1),
    page('c1', 'p', 1),
    page('c2', 'p', 2),
    page('c3', 'p', 7),
    page('d', 'c3', 1),
    page('lastParent', null, 20),
    page('l1', 'lastParent', 3),
    page('l2', 'lastParent', 5),
    page('A', null, 30),
  ];

  it.each([
    ['upper quarter of the first root', 'A', 'r1', 'before', { clear_parent: true, position: 2 }],
    ['lower quarter of the last child (5)', 'A', 'l2', 'after', { parent_id: 'lastParent', position: 6 }],
    ['between two roots', 'A', 'r1', 'after', { clear_parent: true, position: 7 }],
    ['middle of a parent with children 1, 2, 7', 'A', 'p', 'child', { parent_id: 'p', position: 8 }],
    ['middle of a childless page', 'A', 'd', 'child', { parent_id: 'd', position: 1 }],
    ['before a middle child', 'A', 'c2', 'before', { parent_id: 'p', position: 1.5 }],
  ] as const)('%s', (_name, dragged, target, zone, changes) => {
    expect(planDrop(pages, dragged, target, zone)?.changes).toEqual(changes);
  });

  it.each([
    ['onto itself', 'p', 'p', 'child'],
    ['middle of its own descendant', 'p', 'd', 'child'],
    ['upper quarter of a descendant', 'p', 'c1', 'before'],
    ['lower quarter of a descendant', 'r2', 'd', 'after'],
    ['middle of its own parent', 'c1', 'p', 'child'],
  ] as const)('%s does nothing', (_name, dragged, target, zone) => {
    expect(planDrop(pages, dragged, target, zone)).toBeNull();
  });

  it('applies a move to the cached list', () => {
    const move = planDrop(pages, 'A', 'p', 'child')!;
    expect(applyMove(pages, 'A', move).find((p) => p.id === 'A')).toMatchObject({ parent_id: 'p', position: 8 });
  });

  it('reorders favourites into the target place', () => {
    const ids = (l: { id: string }[]) => l.map((x) => x.id).join('');
    const list = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    expect(ids(reorderList(list, 'c', 'a'))).toBe('cab');
    expect(ids(reorderList(list, 'a', 'c'))).toBe('bca');
    expect(ids(reorderList(list, 'a', 'x'))).toBe('abc');
  });
});

describe('sidebar counts', () => {
  const now = Date.parse('2026-12-16T12:00:00Z');
  it.each([
    ['2026-12-16T08:00:00Z', 30],
    ['2026-12-15T11:00:00Z', 29],
    ['2026-11-17T12:00:00Z', 1],
    ['2026-11-16T12:00:00Z', 0],
    ['2026-11-15T12:00:00Z', -1],
  ])('trashed at %s leaves %d days', (at, days) => expect(trashDaysLeft(at, now)).toBe(days));

  it('badges', () => {
    expect([unreadBadge(150), unreadBadge(99), unreadBadge(1)]).toEqual(['99+', '99', '1']);
    expect([trashBadge(10), trashBadge(9)]).toEqual(['9+', '9']);
  });

  it('filters the trash by title, untitled included', () => {
    const list = [{ title: 'Budget' }, { title: '' }];
    expect(filterTrash(list, ' BUD ', 'Untitled')).toEqual([{ title: 'Budget' }]);
    expect(filterTrash(list, 'untit', 'Untitled')).toEqual([{ title: '' }]);
  });

  it.each([
    [30_000, 'justNow', 0],
    [5 * 60_000, 'minutesAgo', 5],
    [3 * 3_600_000, 'hoursAgo', 3],
    [30 * 3_600_000, 'yesterday', 1],
    [3 * 86_400_000, 'daysAgo', 3],
  ])('notification %d ms old', (age, key, count) => {
    expect(notificationAge(new Date(now - age).toISOString(), now)).toEqual({ key, count });
  });
});

describe('key hints', () => {
  it.each([
    ['Linux x86_64', 'Ctrl+K'],
    ['Win32', 'Ctrl+K'],
    ['MacIntel', '⌘K'],
    ['iPad', '⌘K'],
    ['', 'Ctrl+K'],
  ])('on %s the search hint reads %s', (platform, hint) => {
    expect(shortcutHint('K', platform)).toBe(hint);
  });
});
