// The methods that keep working without the service: for each, what the local store answers or
// writes when the service cannot be used, and what is copied into it after the service answered.
// Ids in the service's road are mapped by the client itself; these entries only name the local ids.
import type { ServerApiClient } from '../api/serverApiClient';
import type { Favorite, FileRecord, JsonObject, Page, Property, Row, UpdatePageParams, User, View } from '../api/types';
import { localFileUrl } from '../native/bridge';
import type { IdMap } from './idMap';
import { cacheInBackground, fileToBase64, invokeLocal, newLocalId, readFromCache } from './localCommands';
import { dropCachedPage } from './localPages';
import { SYNC_OPERATIONS } from './syncTypes';
import { BASE_KEY, contentHash, type ChangeBase } from './conflictRules';

/** What the table's entries may use. */
export interface LayerContext {
  ids: IdMap;
  /** The whole offline client, for follow-up reads that cache in their turn. */
  client: ServerApiClient;
  getCachedUserId(): Promise<string>;
  cacheUploadedFile(file: Blob, record: FileRecord): Promise<void>;
  /** A cache refresh; refreshes of one key coalesce. */
  inBackground(task: () => Promise<unknown>, key?: string): void;
}

type Method = {
  [K in keyof ServerApiClient]: ServerApiClient[K] extends (...args: never[]) => Promise<unknown> ? K : never;
}[keyof ServerApiClient];
type Args<K extends Method> = Parameters<ServerApiClient[K]>;
type Reply<K extends Method> = Awaited<ReturnType<ServerApiClient[K]>>;

export interface Through<K extends Method> {
  /** The local read, or the local write with its queue entry. */
  local(ctx: LayerContext, args: Args<K>): Promise<Reply<K>>;
  /** After a success: copy the reply into the local store (in the background). */
  cache?(ctx: LayerContext, reply: Reply<K>, args: Args<K>): void;
  /** The local side only reads, so it may start before the service call has failed. */
  read?: true;
}

export type OfflineTable = { [K in Method]?: Through<K> };

const json = (value: unknown): string => JSON.stringify(value);
const cached = <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => readFromCache<T>(command, args);
const when = (value: unknown, command: string, args: Record<string, unknown>): void => {
  if (value) cacheInBackground(command, args);
};

async function uploadOffline(ctx: LayerContext, workspaceId: string, file: File): Promise<FileRecord> {
  const tempId = newLocalId();
  const contentType = file.type || 'application/octet-stream';
  await invokeLocal('save_pending_upload', {
    temp_id: tempId,
    data_base64: await fileToBase64(file),
    filename: file.name,
    content_type: contentType,
  });
  try {
    await invokeLocal('enqueue_sync_entry', {
      operation: 'uploadFile',
      entity_type: SYNC_OPERATIONS.uploadFile,
      entity_id: tempId,
      payload: json({ workspace_id: workspaceId, temp_id: tempId, filename: file.name, content_type: contentType }),
    });
  } catch (error) {
    // Without its queue entry the saved file would never be uploaded nor removed.
    await invokeLocal('delete_pending_upload', { temp_id: tempId }).catch(() => {});
    throw error;
  }
  // Until the upload replays, a document holding this URL is kept from the service.
  ctx.ids.notePendingCreate(tempId, 'file');
  return {
    id: tempId,
    filename: file.name,
    content_type: contentType,
    size_bytes: file.size,
    url: localFileUrl(tempId),
    created_at: new Date().toISOString(),
  };
}

/** What an offline page change starts from: the page as this device has it before the change. */
async function pageBase(pageId: string, params: UpdatePageParams): Promise<ChangeBase | null> {
  let page: Page;
  try {
    page = await cached<Page>('get_cached_page', { page_id: pageId });
  } catch {
    return null;
  }
  const base: ChangeBase = { made_at: new Date().toISOString() };
  if (params.title !== undefined) base.title = page.title;
  if (params.content !== undefined) base.content_hash = contentHash(page.content);
  return base;
}

/** The row as this device has it, for what an offline row change starts from. */
async function cachedRow(databaseId: string, rowId: string): Promise<Row | undefined> {
  try {
    return (await cached<Row[]>('get_cached_database_rows', { database_id: databaseId })).find((r) => r.id === rowId);
  } catch {
    return undefined;
  }
}

async function rowBase(databaseId: string, rowId: string, cells?: JsonObject): Promise<string | null> {
  const row = await cachedRow(databaseId, rowId);
  if (!row) return null;
  const base: ChangeBase = { made_at: new Date().toISOString(), updated_at: row.updated_at };
  if (cells) {
    base.cells = {};
    for (const key of Object.keys(cells)) base.cells[key] = row.cells?.[key] ?? null;
  }
  return json(base);
}

export const OFFLINE_METHODS: OfflineTable = {
  // --- Read-through ---
  me: {
    read: true,
    local: () => cached<User>('get_cached_user'),
    cache: (_c, user) => when(user, 'cache_user', { user: json(user) }),
  },
  listWorkspaces: {
    read: true,
    local: () => cached('get_cached_workspaces'),
    cache: (_c, workspaces) => when(workspaces, 'cache_workspaces', { workspaces: json(workspaces) }),
  },
  getWorkspace: {
    read: true,
    local: (_c, [id]) => cached('get_cached_workspace', { workspace_id: id }),
    cache: (_c, workspace) => when(workspace, 'cache_workspace', { workspace: json(workspace) }),
  },
  listPages: {
    read: true,
    local: (_c, [workspaceId]) => cached('get_cached_pages', { workspace_id: workspaceId }),
    cache: (_c, pages) => when(pages, 'cache_pages', { pages: json(pages) }),
  },
  getPage: {
    read: true,
    local: (c, [id]) => cached('get_cached_page', { page_id: c.ids.mapId(id) }),
    cache: (_c, page) => when(page, 'cache_page', { page: json(page) }),
  },
  searchPages: {
    read: true,
    local: (_c, [workspaceId, query]) => cached('search_cached_pages', { workspace_id: workspaceId, query }),
  },
  listFavorites: {
    read: true,
    local: () => cached('get_cached_favorites'),
    cache: (_c, favorites) => when(favorites, 'cache_favorites', { favorites: json(favorites) }),
  },
  listDatabases: {
    read: true,
    local: (_c, [workspaceId]) => cached('get_cached_databases', { workspace_id: workspaceId }),
    cache: (_c, databases) => {
      for (const database of databases ?? []) cacheInBackground('cache_database', { database: json(database) });
    },
  },
  getDatabase: {
    read: true,
    local: (_c, [id]) => cached('get_cached_database', { database_id: id }),
    cache: (_c, database) => when(database, 'cache_database', { database: json(database) }),
  },
  getDatabaseByPage: {
    read: true,
    local: (c, [pageId]) => cached('get_cached_database_by_page', { page_id: c.ids.mapId(pageId) }),
    cache: (_c, database) => when(database, 'cache_database', { database: json(database) }),
  },
  listRows: {
    read: true,
    local: (_c, [databaseId]) => cached('get_cached_database_rows', { database_id: databaseId }),
    // Caching replaces the database's cached rows: a filtered listing would drop the others.
    cache: (_c, rows, [databaseId, options]) => {
      if (!options?.filters || options.filters.length === 0)
        when(rows, 'cache_database_rows', { database_id: databaseId, rows: json(rows) });
    },
  },

  // --- Write-through ---
  createPage: {
    local: async (c, [workspaceId, params]) => {
      const pageId = newLocalId();
      const page = await cached<Page>('create_page_locally', {
        page_id: pageId,
        workspace_id: workspaceId,
        title: params.title ?? '',
        icon: params.icon ?? '',
        parent_id: params.parent_id ? c.ids.mapId(params.parent_id) : null,
        created_by: await c.getCachedUserId(),
      });
      c.ids.notePendingCreate(pageId, 'page');
      return page;
    },
    cache: (_c, page) => when(page, 'cache_page', { page: json(page) }),
  },
  updatePage: {
    // A page created offline is cached under the service's id once its create has replayed.
    local: async (c, [id, params]) => {
      const pageId = c.ids.mapId(id);
      const base = await pageBase(pageId, params);
      return cached('update_page_locally', {
        page_id: pageId,
        params: json(base ? { ...params, [BASE_KEY]: base } : params),
      });
    },
    cache: (_c, page) => when(page, 'cache_page', { page: json(page) }),
  },
  deletePage: {
    local: (c, [id]) => invokeLocal('delete_page_locally', { page_id: c.ids.mapId(id) }),
    cache: (c, _reply, [id]) => {
      void dropCachedPage(c.ids.mapId(id)).catch((error: unknown) =>
        console.warn('[DesktopApiClient] local page removal failed:', error),
      );
    },
  },
  addFavorite: {
    local: async (c, [pageId]) => {
      let page: Partial<Page> = {};
      try {
        page = await cached<Page>('get_cached_page', { page_id: c.ids.mapId(pageId) });
      } catch {
        // A page never cached is favourited with empty details.
      }
      return cached<Favorite>('add_favorite_locally', {
        favorite_id: newLocalId(),
        user_id: await c.getCachedUserId(),
        page_id: c.ids.mapId(pageId),
        page_title: page.title ?? '',
        page_icon: page.icon ?? '',
        page_type: page.page_type ?? 'document',
        page_workspace_id: page.workspace_id ?? '',
      });
    },
    cache: (c) => c.inBackground(() => c.client.listFavorites()),
  },
  removeFavorite: {
    local: (c, [pageId]) => invokeLocal('remove_favorite_locally', { page_id: c.ids.mapId(pageId) }),
    cache: (c) => c.inBackground(() => c.client.listFavorites()),
  },
  createRow: {
    local: async (c, [databaseId, cells]) => {
      const rowId = newLocalId();
      const row = await cached<Row>('create_row_locally', {
        row_id: rowId,
        database_id: databaseId,
        cells: json(cells ?? {}),
        created_by: await c.getCachedUserId(),
      });
      c.ids.notePendingCreate(rowId, 'row', databaseId);
      return row;
    },
    cache: (c, _row, [databaseId]) => c.inBackground(() => c.client.listRows(databaseId), `rows:${databaseId}`),
  },
  updateRow: {
    local: async (_c, [databaseId, rowId, cells, position]) =>
      cached('update_row_locally', {
        database_id: databaseId,
        row_id: rowId,
        cells: json(cells),
        position: position ?? null,
        base: await rowBase(databaseId, rowId, cells),
      }),
    cache: (c, _row, [databaseId]) => c.inBackground(() => c.client.listRows(databaseId), `rows:${databaseId}`),
  },
  deleteRow: {
    local: async (_c, [databaseId, rowId]) =>
      invokeLocal('delete_row_locally', {
        database_id: databaseId,
        row_id: rowId,
        base: await rowBase(databaseId, rowId),
      }),
  },
  createProperty: {
    local: async (c, [databaseId, params]) => {
      const propertyId = newLocalId();
      const property = await cached<Property>('create_property_locally', {
        property_id: propertyId,
        database_id: databaseId,
        name: params.name ?? '',
        property_type: params.type ?? '',
        config: json(params.config ?? {}),
      });
      c.ids.notePendingCreate(propertyId, 'property', databaseId);
      return property;
    },
    cache: (c, _p, [databaseId]) => c.inBackground(() => c.client.getDatabase(databaseId), `database:${databaseId}`),
  },
  updateProperty: {
    local: (_c, [databaseId, propertyId, params]) =>
      cached('update_property_locally', { database_id: databaseId, property_id: propertyId, params: json(params) }),
    cache: (c, _p, [databaseId]) => c.inBackground(() => c.client.getDatabase(databaseId), `database:${databaseId}`),
  },
  deleteProperty: {
    local: (_c, [databaseId, propertyId]) =>
      invokeLocal('delete_property_locally', { database_id: databaseId, property_id: propertyId }),
    cache: (c, _p, [databaseId]) => c.inBackground(() => c.client.getDatabase(databaseId), `database:${databaseId}`),
  },
  createView: {
    local: async (c, [databaseId, params]) => {
      const viewId = newLocalId();
      const view = await cached<View>('create_view_locally', {
        view_id: viewId,
        database_id: databaseId,
        name: params.name ?? '',
        view_type: params.type ?? '',
        config: json(params.config ?? {}),
        created_by: await c.getCachedUserId(),
      });
      c.ids.notePendingCreate(viewId, 'view', databaseId);
      return view;
    },
    cache: (c, _v, [databaseId]) => c.inBackground(() => c.client.getDatabase(databaseId), `database:${databaseId}`),
  },
  updateView: {
    local: (_c, [databaseId, viewId, params]) =>
      cached('update_view_locally', { database_id: databaseId, view_id: viewId, params: json(params) }),
    cache: (c, _v, [databaseId]) => c.inBackground(() => c.client.getDatabase(databaseId), `database:${databaseId}`),
  },
  deleteView: {
    local: (_c, [databaseId, viewId]) =>
      invokeLocal('delete_view_locally', { database_id: databaseId, view_id: viewId }),
    cache: (c, _v, [databaseId]) => c.inBackground(() => c.client.getDatabase(databaseId), `database:${databaseId}`),
  },
  uploadFile: {
    local: (c, [workspaceId, file]) => uploadOffline(c, workspaceId, file),
    cache: (c, record, [, file]) => {
      c.cacheUploadedFile(file, record).catch(() => {
        // The file stays on the service; the local copy is only a convenience.
      });
    },
  },
};
