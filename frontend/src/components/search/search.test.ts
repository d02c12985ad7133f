import { beforeEach, describe, expect, it } from 'vitest';
import { ancestorChain, collapseChain, crumbLabel } from './breadcrumbTrail';
import { moveHighlight, paletteMode } from './paletteRules';
import { addRecentPage, getRecentPages, removeRecentPage } from './recentPages';

describe('recent pages', () => {
  beforeEach(() => localStorage.clear());

  it('keeps the eight latest, moves a revisited page to the top and drops removed ones', () => {
    for (let i = 1; i <= 9; i++) addRecentPage({ id: `p${i}`, title: `P${i}`, icon: '' }, i);
    expect(getRecentPages().map((e) => e.id)).toEqual(['p9', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3', 'p2']);
    addRecentPage({ id: 'p5', title: '', icon: null }, 99);
    const list = getRecentPages();
    expect(list[0]).toEqual({ id: 'p5', title: 'Untitled', icon: '', visitedAt: 99 });
    expect(list.filter((e) => e.id === 'p5')).toHaveLength(1);
    removeRecentPage('p9');
    expect(getRecentPages().map((e) => e.id)).not.toContain('p9');
  });

  it.each(['not json', '{"id":1}', '[1,null,{"id":2}]'])('reads %s as empty', (raw) => {
    localStorage.setItem('qv_recent_pages', raw);
    expect(getRecentPages()).toEqual([]);
  });
});

describe('palette', () => {
  it.each([
    ['', 'recent'],
    ['   ', 'recent'],
    ['a', 'typeMore'],
    [' a ', 'typeMore'],
    ['ab', 'results'],
  ] as const)('%j shows %s', (q, mode) => expect(paletteMode(q)).toBe(mode));

  it('moves the highlight within the list', () => {
    expect([moveHighlight(0, -1, 3), moveHighlight(2, 1, 3), moveHighlight(1, 1, 3), moveHighlight(0, 1, 0)]).toEqual([
      0, 2, 2, 0,
    ]);
  });
});

describe('breadcrumbs', () => {
  const p = (id: string, parent_id: string | null, icon = '') => ({ id, parent_id, title: id, icon });
  const deep = [p('l1', null), p('l2', 'l1'), p('l3', 'l2'), p('l4', 'l3'), p('l5', 'l4')];
  const ids = (items: ReturnType<typeof collapseChain<{ id: string }>>) =>
    items.map((i) => (i.kind === 'page' ? i.page.id : '…'));

  it('collapses a chain of five to the first, an ellipsis and the last three', () => {
    expect(ids(collapseChain(ancestorChain(deep[4], deep)))).toEqual(['l1', '…', 'l3', 'l4', 'l5']);
    expect(ids(collapseChain(ancestorChain(deep[3], deep)))).toEqual(['l1', 'l2', 'l3', 'l4']);
  });

  it('stops at a missing parent and at a loop', () => {
    expect(ancestorChain(p('x', 'gone'), []).map((c) => c.id)).toEqual(['x']);
    const loop = [p('a', 'b'), p('b', 'c'), p('c', 'a')];
    expect(ancestorChain(loop[0], loop).map((c) => c.id)).toEqual(['c', 'b', 'a']);
  });

  it('labels with the icon when there is one', () => {
    expect(crumbLabel({ title: '', icon: '' })).toBe('Untitled');
    expect(crumbLabel({ title: 'Plan', icon: '📄' })).toBe('📄 Plan');
  });
});
