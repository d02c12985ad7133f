// Sends the entries of the native sync queue to the service, oldest first, straight through the
// service client (nothing sent here is queued again). One run at a time per window.
import type { ServerApiClient } from '../api/serverApiClient';
import { messageOf } from '../api/errors';
import { isTokenExpired } from '../api/tokens';
import type { JsonObject, Page, PropertyParams, ViewParams } from '../api/types';
import { invoke, localFileUrl } from '../native/bridge';
import { mapId, mapPayload, recordServerId, recordUrl, serverIdOf } from './idMap';
import { base64ToBytes, invokeLocal, readFromCache } from './localCommands';
import { dropCachedPage } from './localPages';
import { failureAction } from './replayRules';
import type { SyncQueueEntry } from './syncTypes';

/** Work to do once the entry has left the queue. */
export type AfterReplay = (() => Promise<void>) | undefined;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const object = (value: unknown): JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : {};

/** The service's copy of a page created offline replaces the local one, so it is not listed twice. */
function replaceLocalPage(localId: string, page: Page): AfterReplay {
  return async () => {
    await invokeLocal('cache_page', { page: JSON.stringify(page) });
    await dropCachedPage(localId);
  };
}

async function replayUpload(server: ServerApiClient, tempId: string, payload: JsonObject): Promise<void> {
  const dataBase64 = await invoke<string>('read_pending_upload', { temp_id: tempId });
  const filename = text(payload.filename);
  const contentType = text(payload.content_type) || 'application/octet-stream';
  const file = new File([base64ToBytes(dataBase64)], filename, { type: contentType });
  const record = await server.uploadFile(text(payload.workspace_id), file);
  const oldUrl = localFileUrl(tempId);
  // Queued page edits still hold the local URL; they get the service URL when they are sent.
  recordUrl(oldUrl, record.url);
  await invoke('rewrite_file_urls_in_pages', { old_url: oldUrl, new_url: record.url });
  await invokeLocal('cache_file_data', {
    file_id: record.id,
    data_base64: dataBase64,
    filename: record.filename || filename,
    content_type: record.content_type || contentType,
    server_url: record.url,
  });
  await invokeLocal('delete_pending_upload', { temp_id: tempId });
}

/**
 * Creates that an earlier run already sent (the entry outlived its success) are not sent again:
 * the id map knows the service's id.
 */
function alreadyCreated(entry: SyncQueueEntry): boolean {
  return entry.operation.startsWith('create') && serverIdOf(entry.entity_id) !== undefined;
}

export async function replayOneEntry(server: ServerApiClient, entry: SyncQueueEntry): Promise<AfterReplay> {
  const payload = mapPayload(object(JSON.parse(entry.payload)));
  if (alreadyCreated(entry)) return undefined;
  const id = mapId(entry.entity_id);
  const databaseId = text(payload.database_id);
  const created = (record: { id?: string } | undefined): void => {
    if (record?.id) recordServerId(entry.entity_id, record.id);
  };
  switch (entry.operation) {
    case 'createPage': {
      const page = await server.createPage(text(payload.workspace_id), {
        title: payload.title as string | undefined,
        icon: payload.icon as string | undefined,
        parent_id: (payload.parent_id as string | null | undefined) ?? null,
      });
      created(page);
      return page?.id ? replaceLocalPage(entry.entity_id, page) : undefined;
    }
    case 'updatePage':
      await server.updatePage(id, payload);
      return undefined;
    case 'deletePage':
      await server.deletePage(id);
      return undefined;
    case 'createRow':
      created(await server.createRow(databaseId, object(payload.cells)));
      return undefined;
    case 'updateRow':
      await server.updateRow(databaseId, id, object(payload.cells), typeof payload.position === 'number' ? payload.position : undefined);
      return undefined;
    case 'deleteRow':
      await server.deleteRow(databaseId, id);
      return undefined;
    case 'createProperty':
      created(await server.createProperty(databaseId, { name: text(payload.name), type: text(payload.type), config: object(payload.config) }));
      return undefined;
    case 'updateProperty':
      await server.updateProperty(databaseId, text(payload.property_id) || id, object(payload.params) as PropertyParams);
      return undefined;
    case 'deleteProperty':
      await server.deleteProperty(databaseId, id);
      return undefined;
    case 'createView':
      created(await server.createView(databaseId, { name: text(payload.name), type: text(payload.type), config: object(payload.config) }));
      return undefined;
    case 'updateView':
      await server.updateView(databaseId, text(payload.view_id) || id, object(payload.params) as ViewParams);
      return undefined;
    case 'deleteView':
      await server.deleteView(databaseId, id);
      return undefined;
    case 'addFavorite':
      await server.addFavorite(text(payload.page_id));
      return undefined;
    case 'removeFavorite':
      await server.removeFavorite(text(payload.page_id));
      return undefined;
    case 'uploadFile':
      await replayUpload(server, entry.entity_id, payload);
      return undefined;
    default:
      console.warn(`[sync] unknown operation: ${entry.operation}`);
      return undefined;
  }
}

export class SyncReplayer {
  private running = false;

  constructor(private readonly server: ServerApiClient) {}

  get replayInProgress(): boolean {
    return this.running;
  }

  async replaySyncQueue(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      if (isTokenExpired() && !(await this.server.tryRefresh())) {
        console.warn(
          '[DesktopApiClient] cannot replay: token expired and refresh failed. Queue entries will be retried after re-authentication.',
        );
        return;
      }
      const entries = await readFromCache<SyncQueueEntry[]>('get_sync_queue_entries');
      for (const entry of entries) {
        try {
          const after = await replayOneEntry(this.server, entry);
          await invoke('delete_sync_queue_entry', { entry_id: entry.id });
          await invoke('clear_dirty_flag', { entity_type: entry.entity_type, entity_id: entry.entity_id });
          if (after) {
            // The service has the change; a failing local clean-up must not send it again.
            await after().catch((error: unknown) => console.warn(`[sync] local clean-up after entry ${entry.id} failed:`, error));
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
    } finally {
      this.running = false;
    }
  }
}

