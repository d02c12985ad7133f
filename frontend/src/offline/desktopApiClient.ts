// The data layer every screen calls: the service first when the web view has a network, its
// replies copied into the local store, and the local store (with queued changes) when the service
// cannot be used. A 4xx answer is the service's verdict and reaches the caller unchanged. The
// methods that work offline are the entries of OFFLINE_METHODS; all others are the service
// client's own. Every request, the replay's included, maps offline ids on its way out.
import { isServiceUnavailable, messageOf, SignedOutError } from '../api/errors';
import { getToken, hasSession, sessionGeneration } from '../api/tokens';
import type { JsonObject } from '../api/types';
import { COLLAB_URL } from '../config';
import { ServerApiClient } from '../api/serverApiClient';
import type { FileRecord, User } from '../api/types';
import { invoke, isDesktop, listen } from '../native/bridge';
import { ContentWrites } from './contentWrites';
import { connectivityMonitor, type ConnectivityMonitor } from './connectivityMonitor';
import { IdMap, type IdEntry } from './idMap';
import { fileToBase64, invokeLocal, readFromCache } from './localCommands';
import { OFFLINE_METHODS, type LayerContext } from './offlineMethods';
import { replayOneEntry, SyncReplayer, type AfterReplay } from './replay';
import { SYNC_REPLAY_REQUEST_EVENT, type SyncQueueEntry } from './syncTypes';
import { hasSharedCopy, recordPageAccess, yjsCacheJanitor } from './yjsCacheJanitor';

export interface DesktopApiClientOptions {
  /** Start the connectivity monitor, the replay listener and the janitor (off in tests). */
  background?: boolean;
  monitor?: ConnectivityMonitor;
  /** How long writes of one record must pause before its cached copy is refreshed. */
  refreshIdleMs?: number;
  ids?: IdMap;
}

/** A table entry with its argument and reply types erased. */
interface AnyThrough {
  local(ctx: LayerContext, args: unknown[]): Promise<unknown>;
  cache?(ctx: LayerContext, reply: unknown, args: unknown[]): void;
  read?: true;
}

const REFRESH_IDLE_MS = 1_000;
const REFRESH_MAX_WAIT_MS = 5_000;

function networkFlag(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

/** A page's shared copy merged with the service's; the editor's modules load only when needed. */
async function sharedContent(pageId: string): Promise<JsonObject | null> {
  if (!(await hasSharedCopy(pageId))) return null;
  const { mergedSharedContent } = await import('../editor/sharedCopy');
  return (await mergedSharedContent(pageId, { url: COLLAB_URL, token: () => getToken() ?? '' })) as JsonObject | null;
}

export class DesktopApiClient extends ServerApiClient {
  /** Local id -> service id and local file URL -> service URL, applied to every request. */
  readonly ids: IdMap;
  /** Calls the service without the offline fallback; the replay sends through it. */
  readonly server: ServerApiClient;
  private readonly replayer: SyncReplayer;
  private readonly layer: LayerContext;
  private readonly refreshIdleMs: number;
  /** The last service call found the service away: a read then starts its local copy alongside. */
  private serviceAway = false;

  constructor(baseUrl?: string, options: DesktopApiClientOptions = {}) {
    const ids = options.ids ?? new IdMap();
    super(baseUrl, { mapper: ids });
    this.ids = ids;
    this.refreshIdleMs = options.refreshIdleMs ?? REFRESH_IDLE_MS;
    this.server = new ServerApiClient(this.baseUrl, { mapper: ids });
    const contentWrites = new ContentWrites();
    this.replayer = new SyncReplayer({ server: this.server, ids, sharedContent, contentWrites }, async () => {
      await this.pruneIdMap();
    });
    this.layer = {
      ids,
      client: this,
      getCachedUserId: () => this.getCachedUserId(),
      cacheUploadedFile: (file, record) => this.cacheUploadedFile(file, record),
      inBackground: (task, key) => this.refreshInBackground(task, key),
    };
    if (options.background ?? true) {
      (options.monitor ?? connectivityMonitor).start(this.baseUrl);
      this.setupReplayListener();
      yjsCacheJanitor();
    }
  }

  /** Refreshes asked for by key: the latest one, to run once writes of that key pause. */
  private readonly refreshes = new Map<string, { next: (() => Promise<unknown>) | null }>();

  /**
   * Runs a cache refresh without waiting for it. A keyed refresh waits until no other one of its
   * key has been asked for during `refreshIdleMs` (at most `REFRESH_MAX_WAIT_MS` in all) and runs
   * the latest only, one at a time: a thousand rows created in a row fetch the growing row list a
   * few times, not a thousand.
   */
  private refreshInBackground(task: () => Promise<unknown>, key?: string): void {
    const warn = (error: unknown) => console.warn('[DesktopApiClient] background refresh failed:', error);
    if (key === undefined) {
      task().catch(warn);
      return;
    }
    const waiting = this.refreshes.get(key);
    if (waiting) {
      waiting.next = task;
      return;
    }
    const state: { next: (() => Promise<unknown>) | null } = { next: task };
    this.refreshes.set(key, state);
    const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
    void (async () => {
      while (state.next) {
        const since = Date.now();
        for (let seen = state.next; ; seen = state.next!) {
          await sleep(this.refreshIdleMs);
          if (state.next === seen || Date.now() - since >= REFRESH_MAX_WAIT_MS) break;
        }
        const current = state.next!;
        state.next = null;
        await current().catch(warn);
      }
      this.refreshes.delete(key);
    })();
  }

  get _replayInProgress(): boolean {
    return this.replayer.replayInProgress;
  }

  setupReplayListener(): () => void {
    return listen(SYNC_REPLAY_REQUEST_EVENT, () => {
      this.replaySyncQueue().catch((error: unknown) => console.error('[DesktopApiClient] sync replay failed:', error));
    });
  }

  replaySyncQueue(): Promise<void> {
    return this.replayer.replaySyncQueue();
  }

  replayOneEntry(entry: SyncQueueEntry): Promise<AfterReplay> {
    return replayOneEntry({ server: this.server, ids: this.ids, sharedContent }, entry);
  }

  /**
   * The per-call decision of every offline method: without the network flag the local store at
   * once; else the service, and the local store when the service cannot be used (also when the
   * call names a record whose create is still queued: it is never sent with the local id).
   * While the service was away at the last call, a read starts its local copy together with the
   * service call, so the fallback does not wait for the failure first; the service's answer
   * still wins when it comes.
   */
  /** @internal */
  async through(name: keyof typeof OFFLINE_METHODS, args: unknown[]): Promise<unknown> {
    const entry = OFFLINE_METHODS[name] as unknown as AnyThrough;
    const online = () => (ServerApiClient.prototype[name] as (...a: unknown[]) => Promise<unknown>).apply(this, args);
    if (!isDesktop()) return online();
    // A sign-out clears the store while calls may still wait on the service: what they would write
    // afterwards (a queued change, a copied reply) belongs to the session that ended.
    const generation = sessionGeneration();
    const sameSession = () => hasSession() && sessionGeneration() === generation;
    const local = async () => {
      if (!entry.read && !sameSession()) throw new SignedOutError();
      return entry.local(this.layer, args);
    };
    if (!networkFlag()) return local();
    const early = entry.read && this.serviceAway ? local() : null;
    // Its failure counts only if it is used.
    early?.catch(() => {});
    let reply: unknown;
    try {
      reply = await online();
    } catch (error) {
      if (!isServiceUnavailable(error)) {
        this.serviceAway = false;
        throw error;
      }
      this.serviceAway = true;
      console.warn('[DesktopApiClient] service unavailable, using the local store:', messageOf(error));
      return early ?? local();
    }
    this.serviceAway = false;
    if (sameSession()) entry.cache?.(this.layer, reply, args);
    return reply;
  }

  async getCachedUserId(): Promise<string> {
    try {
      const user = await readFromCache<User>('get_cached_user');
      return user?.id ?? '';
    } catch {
      return '';
    }
  }

  async cacheUploadedFile(file: Blob, record: FileRecord): Promise<void> {
    await invokeLocal('cache_file_data', {
      file_id: record.id,
      data_base64: await fileToBase64(file),
      filename: record.filename,
      content_type: record.content_type,
      server_url: record.url,
    });
  }

  recordPageAccess(pageId: string): void {
    recordPageAccess(pageId);
  }

  yjsCacheJanitor(): number {
    return yjsCacheJanitor();
  }

  /** Forgets offline ids that nothing names any more (no queue entry, no local copy). */
  async pruneIdMap(now = Date.now()): Promise<number> {
    if (!isDesktop()) return 0;
    const queue = await readFromCache<SyncQueueEntry[]>('get_sync_queue_entries');
    const named = (id: string) => queue.some((e) => e.entity_id === id || e.payload.includes(id));
    return this.ids.prune(named, (id, entry) => hasLocalCopy(id, entry), now);
  }
}

/** Whether the local store still holds a record under its local id. */
async function hasLocalCopy(id: string, entry: IdEntry): Promise<boolean> {
  const holds = (list: Array<{ id: string }> | undefined) => (list ?? []).some((record) => record.id === id);
  try {
    switch (entry.kind) {
      case 'page':
        await readFromCache('get_cached_page', { page_id: id });
        return true;
      case 'row':
        return holds(await readFromCache('get_cached_database_rows', { database_id: entry.parent ?? '' }));
      case 'property':
      case 'view': {
        const database = await readFromCache<{ properties?: Array<{ id: string }>; views?: Array<{ id: string }> }>(
          'get_cached_database',
          {
            database_id: entry.parent ?? '',
          },
        );
        return holds(entry.kind === 'property' ? database.properties : database.views);
      }
      case 'file':
        await invoke('read_pending_upload', { temp_id: id });
        return true;
      default:
        return false;
    }
  } catch {
    return false;
  }
}

// Every offline method is the same decision over its table entry.
for (const name of Object.keys(OFFLINE_METHODS) as Array<keyof typeof OFFLINE_METHODS>) {
  Object.defineProperty(DesktopApiClient.prototype, name, {
    value: function (this: DesktopApiClient, ...args: unknown[]) {
      return this.through(name, args);
    },
    writable: true,
    configurable: true,
  });
}
