// Sends the entries of the native sync queue to the service, oldest first, straight through the
// service client (nothing sent here is queued again). One run at a time per window. Local ids in
// entries are mapped on the way out by the client itself.
import type { ServerApiClient } from '../api/serverApiClient';
import { messageOf } from '../api/errors';
import { isTokenExpired } from '../api/tokens';
import type { JsonObject, Page, PropertyParams, Row, ViewParams } from '../api/types';
import { invoke, localFileUrl } from '../native/bridge';
import type { ContentWriteMap, ContentWrites } from './contentWrites';
import type { IdMap } from './idMap';
import { base64ToBytes, invokeLocal, readFromCache } from './localCommands';
import { dropCachedPage } from './localPages';
import { notifyFileUrlsReplaced } from './replayedUploads';
import { failureAction } from './replayRules';
import {
  baseOf,
  contentHash,
  keepsDeletedRow,
  planPageChange,
  planRowChange,
  unionBlocks,
  withoutBase,
  type ChangeBase,
} from './conflictRules';
import { announceReplayNotices, type ReplayNotice } from './replayNotices';
import { isSyncOperation, type SyncOperation, type SyncQueueEntry } from './syncTypes';

/** Work to do once the entry has left the queue. */
export type AfterReplay = (() => Promise<void>) | undefined;

export interface ReplayContext {
  server: ServerApiClient;
  ids: IdMap;
  /** The page's shared document merged with the service's, or null without a local copy. */
  sharedContent?: (pageId: string) => Promise<JsonObject | null>;
  /** What earlier runs wrote of pages' content (absent: every run starts knowing nothing). */
  contentWrites?: ContentWrites;
}

/** What one run has learnt so far, for the entries after. */
export interface RunState {
  /** contentHash of the content this run last wrote, per page. */
  written: Map<string, string>;
  /** The last content written per page, by this run or an earlier one, as queued and as stored. */
  lastWrites: ContentWriteMap;
  /** Pages whose offline content met changes from elsewhere: later content entries merge too. */
  merging: Set<string>;
  /** Each database's rows on the service, read once per run and kept up to date by the writes. */
  rows: Map<string, Map<string, Row>>;
  /** Entry ids followed, in this run, by a content entry of the same page. */
  contentFollows: Set<number>;
  notices: ReplayNotice[];
}

export function newRunState(entries: SyncQueueEntry[] = [], lastWrites: ContentWriteMap = new Map()): RunState {
  const contentFollows = new Set<number>();
  const lastContent = new Map<string, number>();
  for (const entry of entries) {
    if (entry.operation !== 'updatePage' || !entry.payload.includes('"content"')) continue;
    const before = lastContent.get(entry.entity_id);
    if (before !== undefined) contentFollows.add(before);
    lastContent.set(entry.entity_id, entry.id);
  }
  return { written: new Map(), lastWrites, merging: new Set(), rows: new Map(), contentFollows, notices: [] };
}

type Step = (ctx: ReplayContext, entry: SyncQueueEntry, payload: JsonObject, run: RunState) => Promise<AfterReplay>;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const object = (value: unknown): JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : {};
const done = async (call: Promise<unknown>): Promise<AfterReplay> => {
  await call;
  return undefined;
};

/** Remembers the service's id of a record created offline. */
function created(ctx: ReplayContext, entry: SyncQueueEntry, record: { id?: string } | undefined): void {
  if (record?.id) ctx.ids.recordServerId(entry.entity_id, record.id);
}

/**
 * The service's copy of a page created offline takes the local one's place, so it is not listed
 * twice; it keeps what was written locally (the create's reply has no content yet, and the queued
 * updates that carry it are sent after this entry).
 */
function replaceLocalPage(ctx: ReplayContext, localId: string, page: Page): AfterReplay {
  return async () => {
    let local: Partial<Page> = {};
    try {
      local = await readFromCache<Page>('get_cached_page', { page_id: localId });
    } catch {
      // Never cached locally (or already gone): the service's copy is all there is.
    }
    const merged: Page = {
      ...page,
      ...pick(local, ['title', 'icon', 'cover_image', 'content', 'page_width']),
      parent_id: local.parent_id ? ctx.ids.mapId(local.parent_id) : page.parent_id,
    };
    await invokeLocal('cache_page', { page: JSON.stringify(merged) });
    await dropCachedPage(localId);
  };
}

function pick<T extends object, K extends keyof T>(from: T, keys: K[]): Partial<T> {
  const out: Partial<T> = {};
  for (const key of keys) if (from[key] !== undefined && from[key] !== null) out[key] = from[key];
  return out;
}

async function replayUpload(ctx: ReplayContext, entry: SyncQueueEntry, payload: JsonObject): Promise<AfterReplay> {
  const tempId = entry.entity_id;
  const dataBase64 = await invoke<string>('read_pending_upload', { temp_id: tempId });
  const filename = text(payload.filename);
  const contentType = text(payload.content_type) || 'application/octet-stream';
  const file = new File([base64ToBytes(dataBase64)], filename, { type: contentType });
  const record = await ctx.server.uploadFile(text(payload.workspace_id), file);
  const oldUrl = localFileUrl(tempId);
  // From now on every request carries the service URL in place of the local one.
  ctx.ids.recordUrl(tempId, oldUrl, record.url);
  ctx.ids.recordServerId(tempId, record.id);
  notifyFileUrlsReplaced({ [oldUrl]: record.url }, { [tempId]: record.id });
  await invoke('rewrite_file_urls_in_pages', { old_url: oldUrl, new_url: record.url });
  await invokeLocal('cache_file_data', {
    file_id: record.id,
    data_base64: dataBase64,
    filename: record.filename || filename,
    content_type: record.content_type || contentType,
    server_url: record.url,
  });
  await invokeLocal('delete_pending_upload', { temp_id: tempId });
  return undefined;
}

/** A page known to the service before this device changed it (not one created offline). */
function weighsAgainstService(ctx: ReplayContext, entry: SyncQueueEntry, base: ChangeBase | null): base is ChangeBase {
  return base !== null && ctx.ids.serverIdOf(entry.entity_id) === undefined && !ctx.ids.isPending(entry.entity_id);
}

/**
 * A page change made offline, against the page as the service has it now: a title renamed
 * elsewhere later stays; content that changed elsewhere since is merged with the offline copy
 * before anything is written (through the shared document where this device keeps a copy, else
 * block by block), once per run at the page's last content entry.
 */
async function replayPageChange(ctx: ReplayContext, entry: SyncQueueEntry, p: JsonObject, run: RunState) {
  const base = baseOf(p);
  const pageId = entry.entity_id;
  if (!weighsAgainstService(ctx, entry, base)) {
    const change = withoutBase(p);
    return Object.keys(change).length > 0 || !base ? done(ctx.server.updatePage(pageId, change)) : undefined;
  }
  const service = await ctx.server.getPage(pageId);
  const plan = planPageChange(service, p, base);
  if (plan.titleLost) run.notices.push({ kind: 'title', name: typeof p.title === 'string' ? p.title : '' });
  const send = plan.send;
  let merged = false;
  if (send && 'content' in send) {
    const serviceHash = contentHash(service.content);
    const unchanged =
      !plan.mergeContent ||
      run.written.get(pageId) === serviceHash ||
      startsFromLastWrite(run, pageId, base, serviceHash);
    if (!unchanged || run.merging.has(pageId)) {
      run.merging.add(pageId);
      if (run.contentFollows.has(entry.id)) {
        delete send.content;
      } else {
        // Compared with the service's blocks as the service will get them: a picture uploaded
        // offline already carries the service's URL there.
        const offline = object(send.content);
        send.content = (await ctx.sharedContent?.(pageId)) ?? unionBlocks(service.content, ctx.ids.mapValue(offline));
        merged = true;
      }
    }
  }
  if (!send || Object.keys(send).length === 0) return undefined;
  const reply = await ctx.server.updatePage(pageId, send);
  if ('content' in send) {
    const stored = contentHash(reply?.content ?? ctx.ids.mapValue(send.content));
    run.written.set(pageId, stored);
    // A merge is nobody's queued snapshot: an entry after it cannot start from it.
    if (merged) run.lastWrites.delete(pageId);
    else run.lastWrites.set(pageId, { queued: contentHash(p.content), stored });
  }
  return undefined;
}

/**
 * The service still holds the content last written of the page, and this change started from
 * that content as it was queued: nothing was changed elsewhere, whatever the service made of the
 * file URLs, ids and shapes it was sent.
 */
function startsFromLastWrite(run: RunState, pageId: string, base: ChangeBase, serviceHash: string): boolean {
  const last = run.lastWrites.get(pageId);
  return last !== undefined && last.stored === serviceHash && last.queued === base.content_hash;
}

async function serviceRows(ctx: ReplayContext, run: RunState, databaseId: string): Promise<Map<string, Row>> {
  let rows = run.rows.get(databaseId);
  if (!rows) {
    rows = new Map((await ctx.server.listRows(databaseId)).map((row) => [row.id, row]));
    run.rows.set(databaseId, rows);
  }
  return rows;
}

/** A cell change made offline: cells changed elsewhere later keep their value there. */
async function replayRowChange(ctx: ReplayContext, entry: SyncQueueEntry, p: JsonObject, run: RunState) {
  const databaseId = text(p.database_id);
  const position = typeof p.position === 'number' ? p.position : undefined;
  let cells = object(p.cells);
  const base = baseOf(p);
  if (weighsAgainstService(ctx, entry, base)) {
    const rows = await serviceRows(ctx, run, databaseId);
    const plan = planRowChange(rows.get(entry.entity_id), cells, base);
    if (plan.lost.length > 0) run.notices.push({ kind: 'cell', name: plan.lost.join(', ') });
    if (plan.lost.length > 0 && Object.keys(plan.cells).length === 0 && position === undefined) return undefined;
    cells = plan.cells;
  }
  const reply = await ctx.server.updateRow(databaseId, entry.entity_id, cells, position);
  if (reply?.id) run.rows.get(databaseId)?.set(reply.id, reply);
  return undefined;
}

/** A row deleted offline stays when it was edited elsewhere after this device last saw it. */
async function replayRowDelete(ctx: ReplayContext, entry: SyncQueueEntry, p: JsonObject, run: RunState) {
  const databaseId = text(p.database_id);
  const base = baseOf(p);
  if (weighsAgainstService(ctx, entry, base)) {
    const rows = await serviceRows(ctx, run, databaseId);
    if (keepsDeletedRow(rows.get(entry.entity_id), base)) {
      run.notices.push({ kind: 'rowKept', name: '' });
      return undefined;
    }
  }
  await ctx.server.deleteRow(databaseId, entry.entity_id);
  run.rows.get(databaseId)?.delete(entry.entity_id);
  return undefined;
}

/** Each operation's service call; ids are the queue's own, mapped by the client on the way out. */
/** A queued new property's or view's name, type and settings. */
const columnOrView = (p: JsonObject) => ({ name: text(p.name), type: text(p.type), config: object(p.config) });

const REPLAY: Record<SyncOperation, Step> = {
  createPage: async (ctx, entry, p) => {
    const page = await ctx.server.createPage(text(p.workspace_id), {
      title: p.title as string | undefined,
      icon: p.icon as string | undefined,
      parent_id: (p.parent_id as string | null | undefined) ?? null,
    });
    created(ctx, entry, page);
    return page?.id ? replaceLocalPage(ctx, entry.entity_id, page) : undefined;
  },
  updatePage: replayPageChange,
  deletePage: (ctx, entry) => done(ctx.server.deletePage(entry.entity_id)),
  createRow: async (ctx, entry, p) => {
    created(ctx, entry, await ctx.server.createRow(text(p.database_id), object(p.cells)));
    return undefined;
  },
  updateRow: replayRowChange,
  deleteRow: replayRowDelete,
  createProperty: async (ctx, entry, p) => {
    created(ctx, entry, await ctx.server.createProperty(text(p.database_id), columnOrView(p)));
    return undefined;
  },
  updateProperty: (ctx, entry, p) =>
    done(
      ctx.server.updateProperty(
        text(p.database_id),
        text(p.property_id) || entry.entity_id,
        object(p.params) as PropertyParams,
      ),
    ),
  deleteProperty: (ctx, entry, p) => done(ctx.server.deleteProperty(text(p.database_id), entry.entity_id)),
  createView: async (ctx, entry, p) => {
    created(ctx, entry, await ctx.server.createView(text(p.database_id), columnOrView(p)));
    return undefined;
  },
  updateView: (ctx, entry, p) =>
    done(
      ctx.server.updateView(text(p.database_id), text(p.view_id) || entry.entity_id, object(p.params) as ViewParams),
    ),
  deleteView: (ctx, entry, p) => done(ctx.server.deleteView(text(p.database_id), entry.entity_id)),
  addFavorite: (ctx, _entry, p) => done(ctx.server.addFavorite(text(p.page_id))),
  removeFavorite: (ctx, _entry, p) => done(ctx.server.removeFavorite(text(p.page_id))),
  uploadFile: replayUpload,
};

/**
 * Creates (and uploads) that an earlier run already sent (the entry outlived its success) are not
 * sent again: the id map knows the service's id.
 */
function alreadySent(ctx: ReplayContext, entry: SyncQueueEntry): boolean {
  return (
    (entry.operation.startsWith('create') || entry.operation === 'uploadFile') &&
    ctx.ids.serverIdOf(entry.entity_id) !== undefined
  );
}

export async function replayOneEntry(
  ctx: ReplayContext,
  entry: SyncQueueEntry,
  run: RunState = newRunState(),
): Promise<AfterReplay> {
  if (!isSyncOperation(entry.operation)) {
    console.warn(`[sync] unknown operation: ${entry.operation}`);
    return undefined;
  }
  const payload = object(JSON.parse(entry.payload));
  if (alreadySent(ctx, entry)) return undefined;
  return REPLAY[entry.operation](ctx, entry, payload, run);
}

export class SyncReplayer {
  private running = false;

  constructor(
    private readonly ctx: ReplayContext,
    /** Runs after each run, whatever its end (the id map's pruning). */
    private readonly afterRun: () => Promise<void> = async () => {},
  ) {}

  get replayInProgress(): boolean {
    return this.running;
  }

  async replaySyncQueue(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      if (isTokenExpired() && !(await this.ctx.server.tryRefresh())) {
        console.warn(
          '[DesktopApiClient] cannot replay: token expired and refresh failed. Queue entries will be retried after re-authentication.',
        );
        return;
      }
      const entries = await readFromCache<SyncQueueEntry[]>('get_sync_queue_entries');
      await this.replayEntries(entries);
      await this.afterRun().catch((error: unknown) => console.warn('[sync] clean-up after the run failed:', error));
    } finally {
      this.running = false;
    }
  }

  private async replayEntries(entries: SyncQueueEntry[]): Promise<void> {
    const writes = this.ctx.contentWrites;
    const run = newRunState(entries, writes?.load());
    const left = new Set(entries);
    try {
      await this.replayInOrder(entries, run, left);
    } finally {
      writes?.save(run.lastWrites, new Set([...left].map((entry) => entry.entity_id)));
      announceReplayNotices(run.notices);
    }
  }

  /** Sends the entries in order; `left` ends holding those still in the queue. */
  private async replayInOrder(entries: SyncQueueEntry[], run: RunState, left: Set<SyncQueueEntry>): Promise<void> {
    for (const entry of entries) {
      try {
        const after = await replayOneEntry(this.ctx, entry, run);
        await invoke('delete_sync_queue_entry', { entry_id: entry.id });
        left.delete(entry);
        await invoke('clear_dirty_flag', { entity_type: entry.entity_type, entity_id: entry.entity_id });
        if (after) {
          // The service has the change; a failing local clean-up must not send it again.
          await after().catch((error: unknown) =>
            console.warn(`[sync] local clean-up after entry ${entry.id} failed:`, error),
          );
        }
      } catch (error) {
        const message = messageOf(error);
        if (failureAction(error) === 'skip') {
          console.warn(`[sync] skipping entry ${entry.id} (${entry.operation}): ${message}`);
          await invoke('mark_sync_entry_failed', { entry_id: entry.id, error: message });
        } else {
          console.warn(`[sync] stopping replay at entry ${entry.id}: ${message}`);
          return;
        }
      }
    }
  }
}
