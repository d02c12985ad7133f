// Rules of the frame: the global shortcuts, the peek panel's merged saves and its age label.
import type { UpdatePageParams } from '../api/types';

export type FrameShortcut = 'toggleSidebar' | 'toggleShortcuts' | null;

export function frameShortcut(
  e: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey'>,
): FrameShortcut {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  if (e.key === '\\' || e.code === 'Backslash') return 'toggleSidebar';
  if (e.key === '.' || e.code === 'Period') return 'toggleShortcuts';
  return null;
}

/** A later value of a field replaces an earlier one. */
export function mergeChanges(pending: UpdatePageParams, change: UpdatePageParams): UpdatePageParams {
  return { ...pending, ...change };
}

/** "Just now", "5m ago", "3h ago", "2d ago" within a week, else a short local date. */
export function editedAgo(updatedAt: string, now: number = Date.now(), locale?: string): string | null {
  const at = Date.parse(updatedAt);
  if (Number.isNaN(at)) return null;
  const minutes = Math.floor(Math.max(0, now - at) / 60_000);
  if (minutes < 1) return 'Just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return new Date(at).toLocaleDateString(locale, { month: 'short', day: 'numeric' });
}

export const isPagePath = (pathname: string) => pathname.startsWith('/app/page/');
