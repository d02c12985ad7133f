// Drops the collaborative copies of pages not opened for 30 days, once per start, and tells
// whether a page has one.
import { yjsAccessKey, yjsDatabaseName } from '../app/storageKeys';

export const YJS_ACCESS_PREFIX = 'ombry-yjs-access-';
export const YJS_MAX_AGE_MS = 2_592_000_000;

export function recordPageAccess(pageId: string, now: number = Date.now()): void {
  try {
    localStorage.setItem(`${YJS_ACCESS_PREFIX}${pageId}`, String(now));
  } catch {
    // Storage full or unavailable: the copy is simply kept longer.
  }
}

export function yjsCacheJanitor(now: number = Date.now()): number {
  const stale: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (!key?.startsWith(YJS_ACCESS_PREFIX)) continue;
    const value = localStorage.getItem(key) ?? '';
    if (!/^\d+$/.test(value.trim())) continue;
    if (now - Number(value) <= YJS_MAX_AGE_MS) continue;
    const pageId = key.slice(YJS_ACCESS_PREFIX.length);
    try {
      globalThis.indexedDB?.deleteDatabase(`ombry-page-${pageId}`);
    } catch {
      // A copy that cannot be deleted now is tried again at the next start.
    }
    stale.push(key);
  }
  let removed = 0;
  for (const key of stale) {
    try {
      localStorage.removeItem(key);
      removed++;
    } catch {
      // ignored: the key is looked at again next time
    }
  }
  if (removed > 0) console.info(`[yjs-persistence] cleaned up ${removed} stale IndexedDB entries`);
  return removed;
}

/** Whether this device keeps a local shared copy of the page. */
export async function hasSharedCopy(pageId: string): Promise<boolean> {
  const name = yjsDatabaseName(pageId);
  if (typeof indexedDB !== 'undefined' && typeof indexedDB.databases === 'function') {
    try {
      return (await indexedDB.databases()).some((db) => db.name === name);
    } catch {
      // Fall through to the opening record that the editor writes beside each copy.
    }
  }
  return typeof localStorage !== 'undefined' && localStorage.getItem(yjsAccessKey(pageId)) !== null;
}
