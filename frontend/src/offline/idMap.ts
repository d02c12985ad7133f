// Remembers, across replays and restarts, which local id the service knows by which id, and which
// local file URL became which service URL. Records created offline are named by their local id in
// later queue entries and in open screens; this map lets those reach the service's record.

const STORAGE_KEY = 'ombry-sync-id-map';

interface Stored {
  /** local id -> service id; "" while the create is still queued. */
  ids: Record<string, string>;
  urls: Record<string, string>;
}

/** Payload keys that name another record by id. */
const REFERENCE_KEYS = ['parent_id', 'page_id', 'database_id', 'property_id', 'view_id'] as const;

function load(): Stored {
  try {
    const raw = localStorage.getItem(STORAGE_KEY);
    const parsed = raw ? (JSON.parse(raw) as Partial<Stored>) : {};
    return { ids: { ...parsed.ids }, urls: { ...parsed.urls } };
  } catch {
    return { ids: {}, urls: {} };
  }
}

function save(stored: Stored): void {
  localStorage.setItem(STORAGE_KEY, JSON.stringify(stored));
}

/** A record was created locally under this id and waits in the queue. */
export function notePendingCreate(localId: string): void {
  const stored = load();
  if (stored.ids[localId] === undefined) {
    stored.ids[localId] = '';
    save(stored);
  }
}

export function recordServerId(localId: string, serverId: string): void {
  const stored = load();
  stored.ids[localId] = serverId;
  save(stored);
}

export function recordUrl(oldUrl: string, newUrl: string): void {
  const stored = load();
  stored.urls[oldUrl] = newUrl;
  save(stored);
}

export type IdState = { kind: 'service'; id: string } | { kind: 'pending' };

/** How the service knows this id: as itself, as the id its create returned, or not yet. */
export function resolveId(id: string): IdState {
  const mapped = load().ids[id];
  if (mapped === undefined) return { kind: 'service', id };
  return mapped === '' ? { kind: 'pending' } : { kind: 'service', id: mapped };
}

export function serverIdOf(id: string): string | undefined {
  const mapped = load().ids[id];
  return mapped ? mapped : undefined;
}

export function mapId(id: string): string {
  return serverIdOf(id) ?? id;
}

/** Rewrites an entry's references and file URLs to what the service knows. */
export function mapPayload(payload: Record<string, unknown>): Record<string, unknown> {
  const stored = load();
  let text = JSON.stringify(payload);
  for (const [oldUrl, newUrl] of Object.entries(stored.urls)) {
    const from = JSON.stringify(oldUrl).slice(1, -1);
    const to = JSON.stringify(newUrl).slice(1, -1);
    if (text.includes(from)) text = text.split(from).join(to);
  }
  const mapped = JSON.parse(text) as Record<string, unknown>;
  for (const key of REFERENCE_KEYS) {
    const value = mapped[key];
    if (typeof value === 'string' && stored.ids[value]) mapped[key] = stored.ids[value];
  }
  return mapped;
}
