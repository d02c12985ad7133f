// Lists that keep a copy of page titles (favourites, recently visited pages) show the title and
// icon of the workspace's page list when it holds the page: a rename made here, offline or by a
// replay reaches them without waiting for their own records to be read again.
import type { Favorite } from '../api/types';
import type { RecentPage } from './search/recentPages';

export interface CurrentPage {
  id: string;
  title: string;
  icon: string | null;
}

function byId(pages: readonly CurrentPage[] | undefined): Map<string, CurrentPage> {
  return new Map((pages ?? []).map((p) => [p.id, p] as const));
}

export function freshFavorites(favorites: readonly Favorite[], pages: readonly CurrentPage[] | undefined): Favorite[] {
  const current = byId(pages);
  return favorites.map((f) => {
    const page = current.get(f.page_id);
    if (!page || (page.title === f.page_title && (page.icon ?? '') === (f.page_icon ?? ''))) return f;
    return { ...f, page_title: page.title, page_icon: page.icon ?? '' };
  });
}

export function freshRecentPages(
  recent: readonly RecentPage[],
  pages: readonly CurrentPage[] | undefined,
): RecentPage[] {
  const current = byId(pages);
  return recent.map((r) => {
    const page = current.get(r.id);
    return page ? { ...r, title: page.title || 'Untitled', icon: page.icon ?? '' } : r;
  });
}
