// Which local id the service knows by which id, and which local file URL became which service URL.
// Records created offline are named by their local id in later queue entries, in open screens and
// inside values (mentions in content, cell keys, view configs); every request is rewritten through
// this map on its way out. Read once, kept in memory, written through on every change.
import { PendingRecordError } from '../api/errors';
import type { RequestMapper } from '../api/serverApiClient';
import type { EntityType } from './syncTypes';

export const ID_MAP_STORAGE_KEY = 'ombry-sync-id-map';
const SAVE_RETRY_MS = 5_000;
/** Resolved entries are kept at least this long: open screens and cached content may still name them. */
export const ID_MAP_KEEP_MS = 30 * 86_400_000;

export interface IdEntry {
  /** The service's id; "" while the create is still queued. */
  to: string;
  kind: EntityType;
  /** The database of a row, property or view (where its local copy is looked up). */
  parent?: string;
  /** When the service id became known (ms since the epoch). */
  at?: number;
}

export interface UrlEntry {
  from: string;
  to: string;
}

interface Stored {
  ids: Record<string, IdEntry>;
  /** By the upload's temporary id. */
  urls: Record<string, UrlEntry>;
}

// Local ids and temporary upload ids are random UUIDs; anything else is left alone.
const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/gi;

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

// Null-prototype records: a text such as "constructor" in a body must not find an entry.
const record = <T>(): Record<string, T> => Object.create(null) as Record<string, T>;

function parse(raw: string | null): Stored {
  const stored: Stored = { ids: record<IdEntry>(), urls: record<UrlEntry>() };
  if (!raw) return stored;
  try {
    const value = JSON.parse(raw) as Partial<Stored>;
    for (const [id, entry] of Object.entries(value.ids ?? {})) {
      if (entry && typeof entry === 'object' && typeof entry.to === 'string') stored.ids[id] = entry;
    }
    for (const [id, entry] of Object.entries(value.urls ?? {})) {
      if (entry && typeof entry === 'object' && typeof entry.from === 'string' && typeof entry.to === 'string')
        stored.urls[id] = entry;
    }
  } catch (error) {
    console.error('[DesktopApiClient] id map unreadable, starting empty:', error);
  }
  return stored;
}

export class IdMap implements RequestMapper {
  private readonly state: Stored;
  private retry: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly storage: StorageLike = localStorage,
    private readonly key = ID_MAP_STORAGE_KEY,
  ) {
    this.state = parse(storage.getItem(key));
  }

  /** A record was created locally under this id and waits in the queue. */
  notePendingCreate(localId: string, kind: EntityType, parent?: string): void {
    if (this.state.ids[localId] !== undefined) return;
    this.state.ids[localId] = parent ? { to: '', kind, parent } : { to: '', kind };
    this.save();
  }

  recordServerId(localId: string, serverId: string, now = Date.now()): void {
    const entry = this.state.ids[localId];
    this.state.ids[localId] = { ...(entry ?? { kind: 'page' }), to: serverId, at: now };
    this.save();
  }

  /** An upload made offline reached the service: its local URL now names the service's file. */
  recordUrl(tempId: string, from: string, to: string): void {
    this.state.urls[tempId] = { from, to };
    this.save();
  }

  isPending(id: string): boolean {
    return this.state.ids[id]?.to === '';
  }

  serverIdOf(id: string): string | undefined {
    return this.state.ids[id]?.to || undefined;
  }

  /** The service's id once the create has replayed, else the id itself. */
  mapId(id: string): string {
    return this.serverIdOf(id) ?? id;
  }

  entries(): Array<[string, IdEntry]> {
    return Object.entries(this.state.ids);
  }

  /** Local URL -> service URL of every replayed upload. */
  urls(): Record<string, string> {
    return Object.fromEntries(Object.values(this.state.urls).map((u) => [u.from, u.to]));
  }

  /** Rewrites one text: replayed uploads' URLs first, then record ids. */
  mapText(text: string): string {
    const whole = this.state.ids[text];
    if (whole) return this.resolve(text, whole);
    const found = text.match(UUID);
    if (!found) return text;
    let out = text;
    for (const id of found) {
      const url = this.state.urls[id];
      if (url && out.includes(url.from)) out = out.split(url.from).join(url.to);
    }
    return out.replace(UUID, (id) => {
      const entry = this.state.ids[id];
      return entry ? this.resolve(id, entry) : id;
    });
  }

  private resolve(id: string, entry: IdEntry): string {
    if (entry.to === '') throw new PendingRecordError(id);
    return entry.to;
  }

  /** Every string and key of a JSON value, at every depth. */
  mapValue<T>(value: T): T {
    return this.walk(value) as T;
  }

  mapPath(path: string): string {
    const [route, query] = splitOnce(path, '?');
    const segments = route.split('/').map((segment) => {
      if (!segment) return segment;
      const decoded = safeDecode(segment);
      const mapped = this.mapText(decoded);
      return mapped === decoded ? segment : encodeURIComponent(mapped);
    });
    if (query === undefined) return segments.join('/');
    const params = new URLSearchParams(query);
    const mapped = new URLSearchParams();
    let changed = false;
    for (const [name, value] of params) {
      const next = this.mapText(value);
      changed ||= next !== value;
      mapped.append(name, next);
    }
    return `${segments.join('/')}?${changed ? mapped.toString() : query}`;
  }

  mapBody(body: unknown): unknown {
    return this.walk(body);
  }

  /**
   * Drops entries nobody can name any more: resolved long enough ago, named by no queue entry, and
   * without a local copy under the local id. Returns how many went.
   */
  async prune(
    namedByQueue: (id: string) => boolean,
    hasLocalCopy: (id: string, entry: IdEntry) => Promise<boolean>,
    now = Date.now(),
  ): Promise<number> {
    let removed = 0;
    for (const [id, entry] of this.entries()) {
      if (entry.to === '' || entry.at === undefined || now - entry.at < ID_MAP_KEEP_MS) continue;
      if (namedByQueue(id) || (await hasLocalCopy(id, entry))) continue;
      delete this.state.ids[id];
      delete this.state.urls[id];
      removed++;
    }
    if (removed > 0) this.save();
    return removed;
  }

  private walk(value: unknown): unknown {
    if (typeof value === 'string') return this.mapText(value);
    if (Array.isArray(value)) return value.map((item) => this.walk(item));
    if (
      value !== null &&
      typeof value === 'object' &&
      [Object.prototype, null].includes(Object.getPrototypeOf(value))
    ) {
      const out: Record<string, unknown> = {};
      for (const [key, item] of Object.entries(value)) {
        // defineProperty: a "__proto__" key stays a key.
        Object.defineProperty(out, this.mapText(key), {
          value: this.walk(item),
          enumerable: true,
          writable: true,
          configurable: true,
        });
      }
      return out;
    }
    return value;
  }

  /** Writes the map through; a failed write (full storage) is reported and tried again. */
  private save(): void {
    if (this.retry) {
      clearTimeout(this.retry);
      this.retry = null;
    }
    try {
      this.storage.setItem(this.key, JSON.stringify(this.state));
    } catch (error) {
      console.error('[DesktopApiClient] id map not saved, trying again:', error);
      this.retry = setTimeout(() => this.save(), SAVE_RETRY_MS);
    }
  }
}

function safeDecode(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function splitOnce(text: string, separator: string): [string, string | undefined] {
  const at = text.indexOf(separator);
  return at < 0 ? [text, undefined] : [text.slice(0, at), text.slice(at + 1)];
}
