// Recently chosen page icons (ombry-recent-emojis), newest first, at most 16.
import { STORAGE_KEYS } from '../../app/storageKeys';

export const MAX_RECENT_EMOJIS = 16;

export function getRecentEmojis(): string[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(STORAGE_KEYS.recentEmojis) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((e): e is string => typeof e === 'string') : [];
  } catch {
    return [];
  }
}

export function recordRecentEmoji(emoji: string): string[] {
  const next = [emoji, ...getRecentEmojis().filter((e) => e !== emoji)].slice(0, MAX_RECENT_EMOJIS);
  try {
    localStorage.setItem(STORAGE_KEYS.recentEmojis, JSON.stringify(next));
  } catch {
    // A convenience list: ignore a full or disabled storage.
  }
  return next;
}
