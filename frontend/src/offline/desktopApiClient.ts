// The data layer every screen calls: the service first when the web view has a network, its
// replies copied into the local store, and the local store (with queued changes) when the service
// cannot be used. A 4xx answer is the service's verdict and reaches the caller unchanged.
import { isServiceUnavailable, messageOf } from '../api/errors';
import { ServerApiClient } from '../api/serverApiClient';
import type {
  CreatePageParams,
  Database,
  Favorite,
  FileRecord,
  JsonObject,
  ListRowsOptions,
  Page,
  Property,
  PropertyParams,
  Row,
  SearchHit,
  UpdatePageParams,
  User,
  View,
  ViewParams,
  Workspace,
} from '../api/types';
import { isDesktop, listen, localFileUrl } from '../native/bridge';
import { connectivityMonitor, type ConnectivityMonitor } from './connectivityMonitor';
import { mapId, notePendingCreate, resolveId } from './idMap';
import { cacheInBackground, fileToBase64, invokeLocal, newLocalId, readFromCache, writeLocally } from './localCommands';
import { dropCachedPage } from './localPages';
import { replayOneEntry, SyncReplayer, type AfterReplay } from './replay';
import { SYNC_REPLAY_REQUEST_EVENT, type SyncQueueEntry } from './syncTypes';
import { recordPageAccess, yjsCacheJanitor } from './yjsCacheJanitor';

export interface DesktopApiClientOptions {
  /** Start the connectivity monitor, the replay listener and the janitor (off in tests). */
  background?: boolean;
  monitor?: ConnectivityMonitor;
}

function networkFlag(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

const json = (value: unknown): string => JSON.stringify(value);

export class DesktopApiClient extends ServerApiClient {
  /** Calls the service without the offline fallback; the replay sends through it. */
  readonly server: ServerApiClient;
  private readonly replayer: SyncReplayer;

  constructor(baseUrl?: string, options: DesktopApiClientOptions = {}) {
    super(baseUrl);
    this.server = new ServerApiClient(this.baseUrl);
    this.replayer = new SyncReplayer(this.server);
    if (options.background ?? true) {
      (options.monitor ?? connectivityMonitor).start(this.baseUrl);
      this.setupReplayListener();
      yjsCacheJanitor();
    }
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
    return replayOneEntry(this.server, entry);
  }

  /**
   * The per-call gate. Ids that name a record created offline and not yet replayed go to the local
   * store; ids whose create was replayed are sent as the service's ids.
   */
  private async gate<T>(
    ids: Array<string | null | undefined>,
    remote: (mapped: (id: string) => string) => Promise<T>,
    local: () => Promise<T>,
  ): Promise<T> {
    if (!isDesktop()) return remote((id) => id);
    if (!networkFlag()) return local();
    if (ids.some((id) => id && resolveId(id).kind === 'pending')) return local();
    try {
      return await remote(mapId);
    } catch (error) {
      if (!isServiceUnavailable(error)) throw error;
      console.warn('[DesktopApiClient] service unavailable, using the local store:', messageOf(error));
      return local();
    }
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

  // --- Read-through ---

  override me(): Promise<User> {
    return this.gate(
      [],
      async () => {
        const user = await this.server.me();
        if (user) cacheInBackground('cache_user', { user: json(user) });
        return user;
      },
      () => readFromCache('get_cached_user'),
    );
  }

  override listWorkspaces(): Promise<Workspace[]> {
    return this.gate(
      [],
      async () => {
        const workspaces = await this.server.listWorkspaces();
        if (workspaces) cacheInBackground('cache_workspaces', { workspaces: json(workspaces) });
        return workspaces;
      },
      () => readFromCache('get_cached_workspaces'),
    );
  }

  override getWorkspace(id: string): Promise<Workspace> {
    return this.gate(
      [],
      async () => {
        const workspace = await this.server.getWorkspace(id);
        if (workspace) cacheInBackground('cache_workspace', { workspace: json(workspace) });
        return workspace;
      },
      () => readFromCache('get_cached_workspace', { workspace_id: id }),
    );
  }

  override listPages(workspaceId: string): Promise<Page[]> {
    return this.gate(
      [],
      async () => {
        const pages = await this.server.listPages(workspaceId);
        if (pages) cacheInBackground('cache_pages', { pages: json(pages) });
        return pages;
      },
      () => readFromCache('get_cached_pages', { workspace_id: workspaceId }),
    );
  }

  override getPage(id: string): Promise<Page> {
    return this.gate(
      [id],
      async (map) => {
        const page = await this.server.getPage(map(id));
        if (page) cacheInBackground('cache_page', { page: json(page) });
        return page;
      },
      () => readFromCache('get_cached_page', { page_id: mapId(id) }),
    );
  }

  override searchPages(workspaceId: string, query: string): Promise<SearchHit[]> {
    return this.gate(
      [],
      () => this.server.searchPages(workspaceId, query),
      () => readFromCache('search_cached_pages', { workspace_id: workspaceId, query }),
    );
  }

  override listFavorites(): Promise<Favorite[]> {
    return this.gate(
      [],
      async () => {
        const favorites = await this.server.listFavorites();
        if (favorites) cacheInBackground('cache_favorites', { favorites: json(favorites) });
        return favorites;
      },
      () => readFromCache('get_cached_favorites'),
    );
  }

  override listDatabases(workspaceId: string): Promise<Database[]> {
    return this.gate(
      [],
      async () => {
        const databases = await this.server.listDatabases(workspaceId);
        for (const database of databases ?? []) cacheInBackground('cache_database', { database: json(database) });
        return databases;
      },
      () => readFromCache('get_cached_databases', { workspace_id: workspaceId }),
    );
  }

  override getDatabase(id: string): Promise<Database> {
    return this.gate(
      [id],
      async (map) => {
        const database = await this.server.getDatabase(map(id));
        if (database) cacheInBackground('cache_database', { database: json(database) });
        return database;
      },
      () => readFromCache('get_cached_database', { database_id: id }),
    );
  }

  override getDatabaseByPage(pageId: string): Promise<Database> {
    return this.gate(
      [pageId],
      async (map) => {
        const database = await this.server.getDatabaseByPage(map(pageId));
        if (database) cacheInBackground('cache_database', { database: json(database) });
        return database;
      },
      () => readFromCache('get_cached_database_by_page', { page_id: mapId(pageId) }),
    );
  }

  override listRows(databaseId: string, options: ListRowsOptions = {}): Promise<Row[]> {
    return this.gate(
      [databaseId],
      async (map) => {
        const rows = await this.server.listRows(map(databaseId), options);
        // Caching replaces the database's cached rows: a filtered listing would drop the others.
        const unfiltered = !options.filters || options.filters.length === 0;
        if (rows && unfiltered) cacheInBackground('cache_database_rows', { database_id: databaseId, rows: json(rows) });
        return rows;
      },
      () => readFromCache('get_cached_database_rows', { database_id: databaseId }),
    );
  }

  // --- Writes ---

  override createPage(workspaceId: string, params: CreatePageParams): Promise<Page> {
    return this.gate(
      [params.parent_id],
      async (map) => {
        const sent = params.parent_id ? { ...params, parent_id: map(params.parent_id) } : params;
        const page = await this.server.createPage(workspaceId, sent);
        if (page) cacheInBackground('cache_page', { page: json(page) });
        return page;
      },
      async () => {
        const pageId = newLocalId();
        const page = await writeLocally<Page>('create_page_locally', {
          page_id: pageId,
          workspace_id: workspaceId,
          title: params.title ?? '',
          icon: params.icon ?? '',
          parent_id: params.parent_id ? mapId(params.parent_id) : null,
          created_by: await this.getCachedUserId(),
        });
        notePendingCreate(pageId);
        return page;
      },
    );
  }

  override updatePage(id: string, params: UpdatePageParams): Promise<Page> {
    return this.gate(
      [id, params.parent_id],
      async (map) => {
        const sent = params.parent_id ? { ...params, parent_id: map(params.parent_id) } : params;
        const page = await this.server.updatePage(map(id), sent);
        if (page) cacheInBackground('cache_page', { page: json(page) });
        return page;
      },
      () => writeLocally('update_page_locally', { page_id: mapId(id), params: json(params) }),
    );
  }

  override deletePage(id: string): Promise<void> {
    return this.gate(
      [id],
      async (map) => {
        await this.server.deletePage(map(id));
        void dropCachedPage(map(id)).catch((error: unknown) => console.warn('[DesktopApiClient] local page removal failed:', error));
      },
      () => invokeLocal('delete_page_locally', { page_id: mapId(id) }),
    );
  }

  override addFavorite(pageId: string): Promise<Favorite> {
    return this.gate(
      [pageId],
      async (map) => {
        const favorite = await this.server.addFavorite(map(pageId));
        this.refreshFavoritesInBackground();
        return favorite;
      },
      async () => {
        let page: Partial<Page> = {};
        try {
          page = await readFromCache<Page>('get_cached_page', { page_id: mapId(pageId) });
        } catch {
          // A page never cached is favourited with empty details.
        }
        return writeLocally<Favorite>('add_favorite_locally', {
          favorite_id: newLocalId(),
          user_id: await this.getCachedUserId(),
          page_id: mapId(pageId),
          page_title: page.title ?? '',
          page_icon: page.icon ?? '',
          page_type: page.page_type ?? 'document',
          page_workspace_id: page.workspace_id ?? '',
        });
      },
    );
  }

  override removeFavorite(pageId: string): Promise<void> {
    return this.gate(
      [pageId],
      async (map) => {
        await this.server.removeFavorite(map(pageId));
        this.refreshFavoritesInBackground();
      },
      () => invokeLocal('remove_favorite_locally', { page_id: mapId(pageId) }),
    );
  }

  override createRow(databaseId: string, cells?: JsonObject): Promise<Row> {
    return this.gate(
      [databaseId],
      async (map) => {
        const row = await this.server.createRow(map(databaseId), cells);
        this.inBackground(() => this.listRows(databaseId));
        return row;
      },
      async () => {
        const rowId = newLocalId();
        const row = await writeLocally<Row>('create_row_locally', {
          row_id: rowId,
          database_id: databaseId,
          cells: json(cells ?? {}),
          created_by: await this.getCachedUserId(),
        });
        notePendingCreate(rowId);
        return row;
      },
    );
  }

  override updateRow(databaseId: string, rowId: string, cells: JsonObject, position?: number | null): Promise<Row> {
    return this.gate(
      [databaseId, rowId],
      async (map) => {
        const row = await this.server.updateRow(map(databaseId), map(rowId), cells, position);
        this.inBackground(() => this.listRows(databaseId));
        return row;
      },
      () =>
        writeLocally('update_row_locally', {
          database_id: databaseId,
          row_id: rowId,
          cells: json(cells),
          position: position ?? null,
        }),
    );
  }

  override deleteRow(databaseId: string, rowId: string): Promise<void> {
    return this.gate(
      [databaseId, rowId],
      (map) => this.server.deleteRow(map(databaseId), map(rowId)),
      () => invokeLocal('delete_row_locally', { database_id: databaseId, row_id: rowId }),
    );
  }

  override createProperty(databaseId: string, params: PropertyParams): Promise<Property> {
    return this.gate(
      [databaseId],
      async (map) => {
        const property = await this.server.createProperty(map(databaseId), params);
        this.inBackground(() => this.getDatabase(databaseId));
        return property;
      },
      async () => {
        const propertyId = newLocalId();
        const property = await writeLocally<Property>('create_property_locally', {
          property_id: propertyId,
          database_id: databaseId,
          name: params.name ?? '',
          property_type: params.type ?? '',
          config: json(params.config ?? {}),
        });
        notePendingCreate(propertyId);
        return property;
      },
    );
  }

  override updateProperty(databaseId: string, propertyId: string, params: PropertyParams): Promise<Property> {
    return this.gate(
      [databaseId, propertyId],
      async (map) => {
        const property = await this.server.updateProperty(map(databaseId), map(propertyId), params);
        this.inBackground(() => this.getDatabase(databaseId));
        return property;
      },
      () => writeLocally('update_property_locally', { database_id: databaseId, property_id: propertyId, params: json(params) }),
    );
  }

  override deleteProperty(databaseId: string, propertyId: string): Promise<void> {
    return this.gate(
      [databaseId, propertyId],
      async (map) => {
        await this.server.deleteProperty(map(databaseId), map(propertyId));
        this.inBackground(() => this.getDatabase(databaseId));
      },
      () => invokeLocal('delete_property_locally', { database_id: databaseId, property_id: propertyId }),
    );
  }

  override createView(databaseId: string, params: ViewParams): Promise<View> {
    return this.gate(
      [databaseId],
      async (map) => {
        const view = await this.server.createView(map(databaseId), params);
        this.inBackground(() => this.getDatabase(databaseId));
        return view;
      },
      async () => {
        const viewId = newLocalId();
        const view = await writeLocally<View>('create_view_locally', {
          view_id: viewId,
          database_id: databaseId,
          name: params.name ?? '',
          view_type: params.type ?? '',
          config: json(params.config ?? {}),
          created_by: await this.getCachedUserId(),
        });
        notePendingCreate(viewId);
        return view;
      },
    );
  }

  override updateView(databaseId: string, viewId: string, params: ViewParams): Promise<View> {
    return this.gate(
      [databaseId, viewId],
      async (map) => {
        const view = await this.server.updateView(map(databaseId), map(viewId), params);
        this.inBackground(() => this.getDatabase(databaseId));
        return view;
      },
      () => writeLocally('update_view_locally', { database_id: databaseId, view_id: viewId, params: json(params) }),
    );
  }

  override deleteView(databaseId: string, viewId: string): Promise<void> {
    return this.gate(
      [databaseId, viewId],
      async (map) => {
        await this.server.deleteView(map(databaseId), map(viewId));
        this.inBackground(() => this.getDatabase(databaseId));
      },
      () => invokeLocal('delete_view_locally', { database_id: databaseId, view_id: viewId }),
    );
  }

  override uploadFile(workspaceId: string, file: File): Promise<FileRecord> {
    return this.gate(
      [],
      async () => {
        const record = await this.server.uploadFile(workspaceId, file);
        this.cacheUploadedFile(file, record).catch(() => {
          // The file stays on the service; the local copy is only a convenience.
        });
        return record;
      },
      () => this.uploadOffline(workspaceId, file),
    );
  }

  private async uploadOffline(workspaceId: string, file: File): Promise<FileRecord> {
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
        entity_type: 'file',
        entity_id: tempId,
        payload: json({ workspace_id: workspaceId, temp_id: tempId, filename: file.name, content_type: contentType }),
      });
    } catch (error) {
      // Without its queue entry the saved file would never be uploaded nor removed.
      await invokeLocal('delete_pending_upload', { temp_id: tempId }).catch(() => {});
      throw error;
    }
    return {
      id: tempId,
      filename: file.name,
      content_type: contentType,
      size_bytes: file.size,
      url: localFileUrl(tempId),
      created_at: new Date().toISOString(),
    };
  }

  private refreshFavoritesInBackground(): void {
    this.inBackground(() => this.listFavorites());
  }

  private inBackground(task: () => Promise<unknown>): void {
    task().catch((error: unknown) => console.warn('[DesktopApiClient] background refresh failed:', error));
  }
}
