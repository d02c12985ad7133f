// Pure rules of the URL dialog, the database picker and the table menu.
import { youtubeEmbedUrl } from '../nodes/mediaUrls';

export type UrlCheck = { kind: 'empty' } | { kind: 'invalid' } | { kind: 'ok'; url: string };

function hostHasDot(text: string): boolean {
  try {
    return new URL(text.includes('://') ? text : `https://${text}`).hostname.includes('.');
  } catch {
    return false;
  }
}

/**
 * The URL dialog's answer for what was typed. A text beginning with "/" is taken as an address
 * with its scheme left off; its leading slashes go, so it is stored as the address a browser
 * would load ("/host/x" is https://host/x, never "https:///host/x").
 */
export function checkUrl(input: string): UrlCheck {
  const text = input.trim();
  if (!text) return { kind: 'empty' };
  if (text.startsWith('/')) {
    const rest = text.replace(/^\/+/, '');
    return rest ? { kind: 'ok', url: `https://${rest}` } : { kind: 'invalid' };
  }
  if (!hostHasDot(text)) return { kind: 'invalid' };
  return { kind: 'ok', url: /^https?:\/\//i.test(text) ? text : `https://${text}` };
}

/** What a confirmed address becomes: a video keeps its embed address when one can be read from it. */
export type UrlDialogInsert = { kind: 'youtube'; src: string } | { kind: 'embed'; url: string };

export function urlDialogInsert(dialog: 'youtube' | 'embed', url: string): UrlDialogInsert {
  if (dialog === 'embed') return { kind: 'embed', url };
  return { kind: 'youtube', src: youtubeEmbedUrl(url) ?? url };
}

export interface PickerDatabase {
  id: string;
  title: string;
}

export const UNTITLED_DATABASE = 'Untitled Database';

/** The databases a query matches: title (or "Untitled") contains it, case-insensitive. */
export function matchDatabases<T extends PickerDatabase>(databases: readonly T[], query: string): T[] {
  const q = query.toLowerCase();
  return databases.filter((d) => (d.title || 'Untitled').toLowerCase().includes(q));
}

export function createSubtitle(query: string): string {
  return query ? `"${query}", child of current page` : 'Empty database as child of current page';
}

/** Row 0 creates; rows 1..n are the matches. Arrows stop at both ends. */
export function movePickerHighlight(current: number, matches: number, step: 1 | -1): number {
  return Math.min(matches, Math.max(0, current + step));
}

export type PickerChoice<T> = { kind: 'create'; name: string } | { kind: 'select'; database: T } | null;

export function pickerChoice<T extends PickerDatabase>(
  row: number,
  query: string,
  matches: readonly T[],
): PickerChoice<T> {
  if (row === 0) return { kind: 'create', name: query.trim() || UNTITLED_DATABASE };
  const database = matches[row - 1];
  return database ? { kind: 'select', database } : null;
}

export const TABLE_MENU_WIDTH = 200;
export const TABLE_MENU_ITEM_HEIGHT = 32;

/** Where the table menu opens for a right-click: flipped left and up when it would leave the window. */
export function tableMenuPosition(
  x: number,
  y: number,
  items: number,
  view: { width: number; height: number },
): { left: number; top: number } {
  const height = items * TABLE_MENU_ITEM_HEIGHT;
  return {
    left: x + TABLE_MENU_WIDTH > view.width ? x - TABLE_MENU_WIDTH : x,
    top: y + height > view.height ? y - height : y,
  };
}
