// The last visited pages (qv_recent_pages), newest first. Storage failures are ignored.
import { STORAGE_KEYS } from '../../app/storageKeys';

export interface RecentPage {
  id: string;
  title: string;
  icon: string;
  visitedAt: number;
}

export const MAX_RECENT_PAGES = 8;

export function getRecentPages(): RecentPage[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(STORAGE_KEYS.recentPages) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (e): e is RecentPage =>
        typeof e === 'object' &&
        e !== null &&
        typeof (e as RecentPage).id === 'string' &&
        typeof (e as RecentPage).title === 'string',
    );
  } catch {
    return [];
  }
}

function store(list: RecentPage[]): void {
  try {
    localStorage.setItem(STORAGE_KEYS.recentPages, JSON.stringify(list));
  } catch {
    // Storage full or disabled: the list is a convenience.
  }
}

export function addRecentPage(
  page: { id: string; title?: string | null; icon?: string | null },
  now: number = Date.now(),
): void {
  const entry: RecentPage = { id: page.id, title: page.title || 'Untitled', icon: page.icon || '', visitedAt: now };
  store([entry, ...getRecentPages().filter((e) => e.id !== page.id)].slice(0, MAX_RECENT_PAGES));
}

export function removeRecentPage(pageId: string): void {
  store(getRecentPages().filter((e) => e.id !== pageId));
}

export function clearRecentPages(): void {
  try {
    localStorage.removeItem(STORAGE_KEYS.recentPages);
  } catch {
    // Nothing to clear.
  }
}
