// What the replay last wrote of each page's content, kept across runs. A queued content snapshot
// starts from the snapshot queued before it, as it was queued: with local file URLs and local ids.
// The service holds that snapshot as it was sent (mapped) and as it stores it (perhaps normalised),
// so once a run stops between two snapshots of a page, the next run could not tell the service's
// content from a change made elsewhere without this record.
import type { StorageLike } from './idMap';

export const CONTENT_WRITES_STORAGE_KEY = 'ombry-sync-content-writes';

export interface ContentWrite {
  /** contentHash of the content as it was queued (what the next snapshot starts from). */
  queued: string;
  /** contentHash of the content as the service stored it. */
  stored: string;
}

export type ContentWriteMap = Map<string, ContentWrite>;

function parse(raw: string | null): ContentWriteMap {
  const out: ContentWriteMap = new Map();
  if (!raw) return out;
  try {
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return out;
    for (const [pageId, write] of Object.entries(value as Record<string, unknown>)) {
      const { queued, stored } = (write ?? {}) as Partial<ContentWrite>;
      if (typeof queued === 'string' && typeof stored === 'string') out.set(pageId, { queued, stored });
    }
  } catch (error) {
    console.error('[sync] record of written content unreadable, starting empty:', error);
  }
  return out;
}

export class ContentWrites {
  constructor(
    private readonly storage: StorageLike = localStorage,
    private readonly key = CONTENT_WRITES_STORAGE_KEY,
  ) {}

  load(): ContentWriteMap {
    return parse(this.storage.getItem(this.key));
  }

  /** Keeps the writes of the pages that queued entries still name; the others are of no more use. */
  save(writes: ContentWriteMap, stillNamed: ReadonlySet<string>): void {
    const kept = Object.fromEntries([...writes].filter(([pageId]) => stillNamed.has(pageId)));
    try {
      this.storage.setItem(this.key, JSON.stringify(kept));
    } catch (error) {
      // Without the record the next run merges these pages instead: nothing is lost.
      console.error('[sync] record of written content not saved:', error);
    }
  }
}
