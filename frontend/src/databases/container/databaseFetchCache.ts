// One fetch of a database shared by every container and block of the application: a request
// within 30 s of the last one is the same request. Only a database the service says is gone (404)
// is remembered as missing, for 60 s; any other failure is forgotten at once so a retry can work.
import { apiClient, statusOf, type Database } from '../../api';

export const REUSE_MS = 30_000;
export const MISSING_MS = 60_000;

export class DatabaseMissingError extends Error {
  constructor(databaseId: string, cached: boolean) {
    super(cached ? `Database ${databaseId} not found (cached)` : `Database ${databaseId} not found`);
    this.name = 'DatabaseMissingError';
  }
}

/** True when the failure says the database no longer exists, rather than that it could not be reached. */
export function isDatabaseMissing(error: unknown): boolean {
  return error instanceof DatabaseMissingError || statusOf(error) === 404;
}

interface Entry {
  request: Promise<Database>;
  at: number;
}

export interface DatabaseFetchCache {
  fetch(databaseId: string, shareToken?: string | null): Promise<Database>;
  forget(databaseId: string, shareToken?: string | null): void;
}

export function createDatabaseFetchCache(
  load: (databaseId: string, shareToken: string | null) => Promise<Database>,
  now: () => number = Date.now,
): DatabaseFetchCache {
  const entries = new Map<string, Entry>();
  const missing = new Map<string, number>();
  const keyOf = (databaseId: string, shareToken: string | null) =>
    shareToken ? `shared:${shareToken}:${databaseId}` : databaseId;

  return {
    fetch(databaseId, shareToken = null) {
      const key = keyOf(databaseId, shareToken);
      const missingSince = missing.get(key);
      if (missingSince !== undefined && now() - missingSince < MISSING_MS)
        return Promise.reject(new DatabaseMissingError(databaseId, true));
      const entry = entries.get(key);
      if (entry && now() - entry.at < REUSE_MS) return entry.request;
      const fresh: Entry = { request: load(databaseId, shareToken), at: now() };
      entries.set(key, fresh);
      fresh.request.then(
        () => {
          fresh.at = now();
          missing.delete(key);
        },
        (error: unknown) => {
          if (entries.get(key) === fresh) entries.delete(key);
          if (statusOf(error) === 404) missing.set(key, now());
        },
      );
      return fresh.request;
    },
    forget(databaseId, shareToken = null) {
      entries.delete(keyOf(databaseId, shareToken));
    },
  };
}

const shared = createDatabaseFetchCache((databaseId, shareToken) =>
  shareToken ? apiClient.getSharedDatabase(shareToken, databaseId) : apiClient.getDatabase(databaseId),
);

export function fetchDatabaseCached(databaseId: string, shareToken?: string | null): Promise<Database> {
  return shared.fetch(databaseId, shareToken);
}
