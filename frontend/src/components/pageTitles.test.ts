import { describe, expect, it } from 'vitest';
import type { Favorite } from '../api/types';
import { freshFavorites, freshRecentPages } from './pageTitles';

const favorite = (page_id: string, page_title: string, page_icon = ''): Favorite => ({
  id: `f-${page_id}`,
  user_id: 'u',
  page_id,
  page_title,
  page_icon,
  page_type: 'document',
  page_workspace_id: 'w',
  position: 0,
});

describe('fresh titles', () => {
  const pages = [
    { id: 'a', title: 'Renamed', icon: '🚀' },
    { id: 'b', title: '', icon: null },
  ];

  it('favourites take the page list title and icon, keep the rest, and stay the same object when unchanged', () => {
    const same = favorite('b', '', '');
    const list = freshFavorites([favorite('a', 'Old'), same, favorite('elsewhere', 'Other workspace')], pages);
    expect(list.map((f) => [f.page_id, f.page_title, f.page_icon])).toEqual([
      ['a', 'Renamed', '🚀'],
      ['b', '', ''],
      ['elsewhere', 'Other workspace', ''],
    ]);
    expect(list[1]).toBe(same);
  });

  it('recent pages read "Untitled" for an emptied title and keep their order and visit times', () => {
    const recent = [
      { id: 'b', title: 'Was named', icon: '📄', visitedAt: 2 },
      { id: 'a', title: 'Old', icon: '', visitedAt: 1 },
      { id: 'gone', title: 'Deleted since', icon: '', visitedAt: 0 },
    ];
    expect(freshRecentPages(recent, pages)).toEqual([
      { id: 'b', title: 'Untitled', icon: '', visitedAt: 2 },
      { id: 'a', title: 'Renamed', icon: '🚀', visitedAt: 1 },
      { id: 'gone', title: 'Deleted since', icon: '', visitedAt: 0 },
    ]);
  });

  it('an unknown page list leaves both lists alone', () => {
    expect(freshFavorites([favorite('a', 'Old')], undefined)[0].page_title).toBe('Old');
    expect(freshRecentPages([{ id: 'a', title: 'Old', icon: '', visitedAt: 1 }], undefined)[0].title).toBe('Old');
  });
});
