// Small rules of the sidebar: trash countdown and filter, badges, notification ages, key hints.
export const TRASH_RETENTION_DAYS = 30;
const DAY_MS = 86_400_000;

/** Days before the service purges a trashed page; 0 or less reads "expiring". */
export function trashDaysLeft(updatedAt: string, now: number = Date.now()): number {
  const at = Date.parse(updatedAt);
  if (Number.isNaN(at)) return TRASH_RETENTION_DAYS;
  return TRASH_RETENTION_DAYS - Math.floor((now - at) / DAY_MS);
}

export function filterTrash<T extends { title: string }>(pages: readonly T[], filter: string, untitled: string): T[] {
  const needle = filter.trim().toLowerCase();
  if (needle === '') return [...pages];
  return pages.filter((p) => (p.title || untitled).toLowerCase().includes(needle));
}

/** A count as a badge: the number, or "<cap>+" above the cap. */
export function badgeText(count: number, cap: number): string {
  return count > cap ? `${cap}+` : String(count);
}

export const unreadBadge = (count: number) => badgeText(count, 99);
export const trashBadge = (count: number) => badgeText(count, 9);

export type AgeKey = 'justNow' | 'minutesAgo' | 'hoursAgo' | 'yesterday' | 'daysAgo';

export function notificationAge(createdAt: string, now: number = Date.now()): { key: AgeKey; count: number } {
  const ms = Math.max(0, now - Date.parse(createdAt));
  const minutes = Math.floor(ms / 60_000);
  if (Number.isNaN(minutes) || minutes < 1) return { key: 'justNow', count: 0 };
  if (minutes < 60) return { key: 'minutesAgo', count: minutes };
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return { key: 'hoursAgo', count: hours };
  const days = Math.floor(hours / 24);
  if (days === 1) return { key: 'yesterday', count: 1 };
  return { key: 'daysAgo', count: days };
}

export const canManageTrash = (role: string | undefined) => role === 'owner' || role === 'admin';

/** The modifier as users of the platform read it: ⌘ on macOS, Ctrl+ elsewhere. */
export function shortcutHint(key: string, platform: string): string {
  return /mac|iphone|ipad/i.test(platform) ? `⌘${key}` : `Ctrl+${key}`;
}
