// Rules of the page view that need no screen: who may edit, which width holds, lock labels,
// service cover files, relative times and the collaborator avatars.
import type { Page } from '../api';
import type { PageWidth } from '../stores';
import { safeColor } from '../editor/cursorColor';

export const PAGE_WIDTH_VALUES: readonly PageWidth[] = ['sm', 'md', 'lg', 'full'];

export function isPageWidth(value: unknown): value is PageWidth {
  return typeof value === 'string' && (PAGE_WIDTH_VALUES as readonly string[]).includes(value);
}

export function isLockedByOther(page: Pick<Page, 'locked_by'>, userId: string | null | undefined): boolean {
  return !!page.locked_by && page.locked_by !== userId;
}

export function isReadOnly(page: Pick<Page, 'permission' | 'locked_by'>, userId: string | null | undefined): boolean {
  return page.permission === 'view' || isLockedByOther(page, userId);
}

/** The shared map's value while collaborating, else the page's own, else "lg". */
export function effectiveWidth(sharedWidth: unknown, pageWidth: unknown): PageWidth {
  if (isPageWidth(sharedWidth)) return sharedWidth;
  if (isPageWidth(pageWidth)) return pageWidth;
  return 'lg';
}

/**
 * The width to give a page just created with the width `created`: the preferred default for new
 * pages, or null when the page has it already or the stored preference is not a width.
 */
export function widthToSet(created: unknown, preferred: unknown): PageWidth | null {
  if (!isPageWidth(preferred)) return null;
  return created === preferred ? null : preferred;
}

/** The catalogue key of the lock entry of the "More options" menu. */
export function lockEntryKey(
  page: Pick<Page, 'locked_by'>,
  userId: string | null | undefined,
): 'lockPage' | 'unlockPage' | 'forceUnlock' {
  if (!page.locked_by) return 'lockPage';
  return page.locked_by === userId ? 'unlockPage' : 'forceUnlock';
}

const SERVICE_FILE = /\/api\/v1\/files\/([0-9a-fA-F-]{36})$/;

/** The service file behind a cover URL, when it is one. */
export function serviceFileId(url: string | null | undefined): string | null {
  return url ? (SERVICE_FILE.exec(url)?.[1] ?? null) : null;
}

export type RelativeTime =
  { kind: 'justNow' } | { kind: 'minutes' | 'hours' | 'days'; count: number } | { kind: 'date'; date: Date };

export function relativeTime(iso: string, now: number): RelativeTime | null {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return null;
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return { kind: 'justNow' };
  if (minutes < 60) return { kind: 'minutes', count: minutes };
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return { kind: 'hours', count: hours };
  const days = Math.floor(hours / 24);
  if (days < 7) return { kind: 'days', count: days };
  return { kind: 'date', date: new Date(at) };
}

export interface Avatar {
  clientId: number;
  initial: string;
  name: string;
  color: string;
  active: boolean;
  /** The active dot's ring: drawn only for a while after the collaborator acted. */
  pulsing: boolean;
}

/** Whether two avatar lists draw the same, so an awareness change that alters none redraws nothing. */
export function sameAvatars(a: readonly Avatar[], b: readonly Avatar[]): boolean {
  return (
    a.length === b.length &&
    a.every(
      (x, i) =>
        x.clientId === b[i].clientId &&
        x.initial === b[i].initial &&
        x.name === b[i].name &&
        x.color === b[i].color &&
        x.active === b[i].active &&
        x.pulsing === b[i].pulsing,
    )
  );
}

const ACTIVE_WINDOW_MS = 5000;

/** Remembers, per awareness client, when its state last carried a cursor or a selection. */
export function trackActivity(
  previous: ReadonlyMap<number, number>,
  states: ReadonlyMap<number, Record<string, unknown>>,
  now: number,
): Map<number, number> {
  const next = new Map<number, number>();
  states.forEach((state, id) => {
    const moving = state.cursor != null || state.selection != null;
    const last = moving ? now : previous.get(id);
    if (last !== undefined) next.set(id, last);
  });
  return next;
}

export function collaboratorAvatars(
  states: ReadonlyMap<number, Record<string, unknown>>,
  activity: ReadonlyMap<number, number>,
  now: number,
): Avatar[] {
  const out: Avatar[] = [];
  states.forEach((state, clientId) => {
    const user = state.user as Record<string, unknown> | undefined;
    if (!user) return;
    const name = typeof user.name === 'string' ? user.name : '';
    const last = activity.get(clientId);
    out.push({
      clientId,
      name,
      initial: name ? name.charAt(0).toUpperCase() : '?',
      color: safeColor(user.color, '#888'),
      active: last !== undefined && now - last < ACTIVE_WINDOW_MS,
      pulsing: false,
    });
  });
  return out;
}

export const MAX_AVATARS = 6;

// The ring pulses while its collaborator acts and this long after. A state that merely stays (the
// local user's cursor sitting still keeps it "active") is no act: an animation that never ends
// makes the window redraw every frame for as long as the page is open.
export const PULSE_MS = ACTIVE_WINDOW_MS;

/**
 * Remembers, per client, when it last acted: its state changed at an awareness change (`changed`:
 * the change's added and updated clients) and carries a cursor or a selection. Clients gone from
 * `states` are forgotten.
 */
export function trackActs(
  previous: ReadonlyMap<number, number>,
  changed: readonly number[],
  states: ReadonlyMap<number, Record<string, unknown>>,
  now: number,
): Map<number, number> {
  const next = new Map<number, number>();
  states.forEach((_state, id) => {
    const last = previous.get(id);
    if (last !== undefined) next.set(id, last);
  });
  for (const id of changed) {
    const state = states.get(id);
    if (state && (state.cursor != null || state.selection != null)) next.set(id, now);
  }
  return next;
}

/** The avatars with their rings at `now`, and in how many ms the first ring shown stops (null: none shown). */
export function withPulses(
  avatars: readonly Avatar[],
  acts: ReadonlyMap<number, number>,
  now: number,
): { avatars: Avatar[]; stopsInMs: number | null } {
  let stopsInMs: number | null = null;
  const out = avatars.map((avatar) => {
    const acted = acts.get(avatar.clientId);
    const left = acted === undefined ? 0 : acted + PULSE_MS - now;
    const pulsing = avatar.active && left > 0;
    if (pulsing) stopsInMs = Math.min(stopsInMs ?? left, left);
    return pulsing === avatar.pulsing ? avatar : { ...avatar, pulsing };
  });
  return { avatars: out, stopsInMs };
}
