// What the workspace home lists, apart from React.
import type { Page } from '../api';

export const RECENT_PAGE_COUNT = 4;

/** The latest-updated pages of any depth, newest first. */
export function recentPages(pages: readonly Page[], count: number = RECENT_PAGE_COUNT): Page[] {
  return [...pages].sort((a, b) => Date.parse(b.updated_at) - Date.parse(a.updated_at)).slice(0, count);
}

/** Top-level pages in the order of the list. */
export function rootPages(pages: readonly Page[]): Page[] {
  return pages.filter((p) => !p.parent_id);
}

/** Short month and day in the interface language ("Mar 4", "4 mars"). */
export function shortDate(iso: string, language: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString(language, { month: 'short', day: 'numeric' });
}
