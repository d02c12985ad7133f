// Page cells without a screen: which pages the picker offers, what a chip says, and the value
// that linking or unlinking a page leaves in the cell.
import type { Page } from '../../api/types';

export const PICKER_LIMIT = 10;

export function pageTitle(page: Pick<Page, 'title'>): string {
  return page.title || 'Untitled';
}

/** Document pages not yet linked whose title holds the search text, at most ten. */
export function pickablePages(pages: readonly Page[], linked: readonly string[], search: string): Page[] {
  const wanted = search.toLowerCase();
  return pages
    .filter((p) => p.page_type === 'document' && !linked.includes(p.id) && pageTitle(p).toLowerCase().includes(wanted))
    .slice(0, PICKER_LIMIT);
}

export function createLabel(search: string): string {
  return search === '' ? 'Create new page' : `Create "${search}"`;
}

export type LoadState = { status: 'pending' } | { status: 'error' } | { status: 'success'; page: Pick<Page, 'title'> };

/** A linked page in the picker: "…" while loading, "?" when it failed. */
export function pickerChipText(state: LoadState): string {
  if (state.status === 'pending') return '…';
  if (state.status === 'error') return '?';
  return pageTitle(state.page);
}

/** A page chip in a cell says so when its page cannot be loaded, rather than loading for ever. */
export function pageChipText(state: LoadState): string {
  if (state.status === 'pending') return 'Loading…';
  if (state.status === 'error') return 'Page unavailable';
  return pageTitle(state.page);
}

export function linkPage(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? [...ids] : [...ids, id];
}

/** Removing the last link clears the cell. */
export function unlinkPage(ids: readonly string[], id: string): string[] | null {
  const next = ids.filter((x) => x !== id);
  return next.length === 0 ? null : next;
}
