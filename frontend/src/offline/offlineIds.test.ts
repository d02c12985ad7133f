// Records and files made offline, through the real data layer over a fake bridge and fetch: every
// request names what the service knows, at every depth, and nothing pending leaves the machine.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { PendingRecordError } from '../api/errors';
import { saveTokens } from '../api/tokens';
import { localFileUrl, setBridge } from '../native/bridge';
import { documentExtensions } from '../editor/extensions';
import { rewriteFileUrls } from '../editor/replayedUploads';
import { DesktopApiClient } from './desktopApiClient';
import { ID_MAP_KEEP_MS, ID_MAP_STORAGE_KEY, IdMap, type StorageLike } from './idMap';
import { onFileUrlsReplaced } from './replayedUploads';
import { fakeBridge, fakeFetch, jsonReply, type FakeBridge, type Route } from './testing/fakes';
import type { SyncQueueEntry } from './syncTypes';

const BASE = 'http://svc.test';
// Local ids are random UUIDs; the service's are whatever it gives.
const PAGE = '0a000000-0000-4000-8000-000000000001';
const OTHER = '0a000000-0000-4000-8000-000000000002';
const ROW = '0a000000-0000-4000-8000-000000000003';
const PROP = '0a000000-0000-4000-8000-000000000004';
const QUEUED = '0a000000-0000-4000-8000-000000000005';
const TEMP = '0a000000-0000-4000-8000-000000000006';

let bridge: FakeBridge;
let client: DesktopApiClient;

function useService(routes: Record<string, Route>) {
  const service = fakeFetch(routes, BASE);
  vi.stubGlobal('fetch', vi.fn(service.fetch));
  return service;
}

const ok: Route = () => jsonReply(200, { id: 'x' });
const anyRoute = (): Record<string, Route> =>
  new Proxy({}, { get: (_t, key) => (typeof key === 'string' && key.includes(' ') ? ok : undefined) }) as Record<
    string,
    Route
  >;

beforeEach(() => {
  localStorage.clear();
  saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: 3600 });
  bridge = fakeBridge({
    get_cached_user: () => JSON.stringify({ id: 'u1' }),
    update_page_locally: (a) => JSON.stringify({ id: a.page_id, ...JSON.parse(String(a.params)) }),
    update_row_locally: (a) => JSON.stringify({ id: a.row_id }),
    get_cached_page: (a) => JSON.stringify({ id: a.page_id, title: 'cached' }),
    cache_page: () => null,
    cache_database_rows: () => null,
  });
  setBridge(bridge);
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  client = new DesktopApiClient(BASE, { background: false });
  client.ids.notePendingCreate(PAGE, 'page');
  client.ids.recordServerId(PAGE, 'S-PAGE');
  client.ids.notePendingCreate(OTHER, 'page');
  client.ids.recordServerId(OTHER, 'S-OTHER');
  client.ids.notePendingCreate(ROW, 'row', 'db');
  client.ids.recordServerId(ROW, 'S-ROW');
  client.ids.notePendingCreate(PROP, 'property', 'db');
  client.ids.recordServerId(PROP, 'S-PROP');
  client.ids.notePendingCreate(QUEUED, 'page');
});

afterEach(() => {
  setBridge(null);
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('a record whose create has replayed is named by its service id', () => {
  const cases: Array<[string, (c: DesktopApiClient) => Promise<unknown>, string, unknown?]> = [
    ['getPageMuteStatus', (c) => c.getPageMuteStatus(PAGE), 'GET /api/v1/pages/S-PAGE/mute'],
    ['mutePageNotifications', (c) => c.mutePageNotifications(PAGE), 'POST /api/v1/pages/S-PAGE/mute'],
    ['unmutePageNotifications', (c) => c.unmutePageNotifications(PAGE), 'DELETE /api/v1/pages/S-PAGE/mute'],
    ['lockPage', (c) => c.lockPage(PAGE), 'POST /api/v1/pages/S-PAGE/lock'],
    ['duplicatePage', (c) => c.duplicatePage(PAGE), 'POST /api/v1/pages/S-PAGE/duplicate'],
    [
      'createComment',
      (c) => c.createComment(PAGE, { content: 'hi', parent_id: null, block_id: null }),
      'POST /api/v1/pages/S-PAGE/comments',
    ],
    ['listPageVersions', (c) => c.listPageVersions(PAGE), 'GET /api/v1/pages/S-PAGE/versions'],
    [
      'createPageShare',
      (c) => c.createPageShare(PAGE, { email: 'a@b.c', permission: 'view' }),
      'POST /api/v1/pages/S-PAGE/shares',
    ],
    [
      'createDatabase under a page',
      (c) => c.createDatabase('w', 'T', PAGE),
      'POST /api/v1/workspaces/w/databases',
      { title: 'T', parent_id: 'S-PAGE' },
    ],
    [
      'createPage under a page',
      (c) => c.createPage('w', { title: 'C', parent_id: PAGE }),
      'POST /api/v1/workspaces/w/pages',
      { title: 'C', parent_id: 'S-PAGE' },
    ],
    [
      'updatePage moved under a page',
      (c) => c.updatePage(OTHER, { parent_id: PAGE }),
      'PATCH /api/v1/pages/S-OTHER',
      { parent_id: 'S-PAGE' },
    ],
    ['getDatabaseByPage', (c) => c.getDatabaseByPage(PAGE), 'GET /api/v1/pages/S-PAGE/database'],
    ['addFavorite', (c) => c.addFavorite(PAGE), 'POST /api/v1/pages/S-PAGE/favorite'],
    [
      'updateRow with a cell of a new property',
      (c) => c.updateRow('db', ROW, { [PROP]: 3 }),
      'PATCH /api/v1/databases/db/rows/S-ROW',
      { cells: { 'S-PROP': 3 } },
    ],
    [
      'createDefaultPageTemplateFromPage',
      (c) => c.createDefaultPageTemplateFromPage(PAGE),
      'POST /api/v1/admin/default-pages/from-page/S-PAGE',
    ],
  ];

  it.each(cases)('%s', async (_name, call, route, body) => {
    const service = useService(anyRoute());
    await call(client);
    const first = service.sent[0];
    expect(`${first.method} ${first.path}`).toBe(route);
    if (body !== undefined) expect(first.body).toEqual(body);
  });

  it('query strings too: a row filter on a property made offline', async () => {
    const service = useService(anyRoute());
    await client.listRows('db', { filters: [{ property_id: PROP, operator: 'equals', value: 'x' }] });
    const query = new URLSearchParams(service.sent[0].path.split('?')[1]);
    expect(JSON.parse(query.get('filters')!)).toEqual([{ property_id: 'S-PROP', operator: 'equals', value: 'x' }]);
  });
});

describe('ids inside values', () => {
  const content = {
    type: 'doc',
    content: [
      {
        type: 'paragraph',
        content: [
          { type: 'pageMention', attrs: { pageId: OTHER } },
          { type: 'text', text: 'see' },
        ],
      },
      { type: 'databaseBlock', attrs: { databaseId: OTHER, activeViewId: null } },
    ],
  };
  const mapped = JSON.parse(JSON.stringify(content).split(OTHER).join('S-OTHER'));

  it.each([
    [
      'page content (mentions, database blocks)',
      (c: DesktopApiClient) => c.updatePage(PAGE, { content }),
      { content: mapped },
    ],
    [
      'view config naming properties',
      (c: DesktopApiClient) =>
        c.updateView('db', 'v', {
          config: { visible_properties: [PROP], sorts: [{ property_id: PROP, direction: 'asc' }] },
        }),
      { config: { visible_properties: ['S-PROP'], sorts: [{ property_id: 'S-PROP', direction: 'asc' }] } },
    ],
    [
      'row cells keyed by a property made offline',
      (c: DesktopApiClient) => c.createRow('db', { [PROP]: 'v', other: PAGE }),
      { cells: { 'S-PROP': 'v', other: 'S-PAGE' } },
    ],
  ])('%s, online', async (_name, call, body) => {
    const service = useService(anyRoute());
    await call(client);
    expect(service.sent[0].body).toEqual(body);
  });

  it('the same in a queued entry at replay', async () => {
    const entries: SyncQueueEntry[] = [
      {
        id: 1,
        operation: 'updatePage',
        entity_type: 'page',
        entity_id: PAGE,
        payload: JSON.stringify({ content }),
        created_at: '',
        retries: 0,
        last_error: null,
      },
    ];
    Object.assign(bridge.handlers, {
      get_sync_queue_entries: () => JSON.stringify(entries),
      delete_sync_queue_entry: () => null,
      clear_dirty_flag: () => null,
    });
    const service = useService(anyRoute());
    await client.replaySyncQueue();
    expect(service.sent.map((s) => [s.path, s.body])).toEqual([['/api/v1/pages/S-PAGE', { content: mapped }]]);
  });
});

describe('a record whose create is still queued never reaches the service', () => {
  it.each([
    ['getPage', (c: DesktopApiClient) => c.getPage(QUEUED), 'get_cached_page'],
    ['updatePage', (c: DesktopApiClient) => c.updatePage(QUEUED, { title: 'T' }), 'update_page_locally'],
    [
      'a mention of it in content',
      (c: DesktopApiClient) => c.updatePage(PAGE, { content: { type: 'pageMention', attrs: { pageId: QUEUED } } }),
      'update_page_locally',
    ],
  ])('%s goes to the local store', async (_name, call, command) => {
    const service = useService(anyRoute());
    await call(client);
    expect(service.sent).toEqual([]);
    expect(bridge.names()).toContain(command);
  });

  it.each([
    ['lockPage', (c: DesktopApiClient) => c.lockPage(QUEUED)],
    ['listComments', (c: DesktopApiClient) => c.listComments(QUEUED)],
    ['createDatabase under it', (c: DesktopApiClient) => c.createDatabase('w', 'T', QUEUED)],
  ])('%s, which has no local road, rejects without a request', async (_name, call) => {
    const service = useService(anyRoute());
    await expect(call(client)).rejects.toBeInstanceOf(PendingRecordError);
    expect(service.sent).toEqual([]);
  });
});

describe('files uploaded offline', () => {
  const local = () => localFileUrl(TEMP);
  const doc = () => ({ type: 'doc', content: [{ type: 'image', attrs: { src: local(), alt: null, title: null } }] });

  beforeEach(() => {
    Object.assign(bridge.handlers, {
      read_pending_upload: () => btoa('PNG'),
      rewrite_file_urls_in_pages: () => 1,
      cache_file_data: () => null,
      delete_pending_upload: () => null,
      delete_sync_queue_entry: () => null,
      clear_dirty_flag: () => null,
      get_sync_queue_entries: () =>
        JSON.stringify([
          {
            id: 1,
            operation: 'uploadFile',
            entity_type: 'file',
            entity_id: TEMP,
            payload: JSON.stringify({ workspace_id: 'w', temp_id: TEMP, filename: 'a.png', content_type: 'image/png' }),
            created_at: '',
            retries: 0,
            last_error: null,
          },
        ]),
    });
    client.ids.notePendingCreate(TEMP, 'file');
  });

  const uploadRoute: Route = () =>
    jsonReply(201, {
      id: 'F1',
      filename: 'a.png',
      content_type: 'image/png',
      size_bytes: 3,
      url: '/files/F1',
      created_at: '',
    });

  it('while the upload waits, a save that holds its URL is kept local', async () => {
    const service = useService(anyRoute());
    await client.updatePage(PAGE, { content: doc() });
    expect(service.sent).toEqual([]);
    expect(bridge.names()).toContain('update_page_locally');
  });

  it('after it replayed, every save carries the service URL and the open editor is told', async () => {
    const told: Array<Record<string, string>> = [];
    const off = onFileUrlsReplaced((urls) => told.push({ ...urls }));
    const service = useService({ 'POST /api/v1/workspaces/w/files': uploadRoute, 'PATCH /api/v1/pages/S-PAGE': ok });
    await client.replaySyncQueue();
    off();
    expect(told).toEqual([{ [local()]: `${BASE}/files/F1` }]);
    await client.updatePage(PAGE, { content: doc(), cover_image: local() });
    const sent = JSON.stringify(service.sent.at(-1)!.body);
    expect(sent).not.toContain(local());
    expect(sent).toContain(`${BASE}/files/F1`);
    // a later start reads the same map back
    expect(new IdMap().mapText(local())).toBe(`${BASE}/files/F1`);
  });

  it('the editor rewrites every attribute holding the URL in one transaction, out of the undo history', () => {
    const editor = new Editor({
      extensions: documentExtensions(),
      content: {
        type: 'doc',
        content: [
          { type: 'image', attrs: { src: local() } },
          { type: 'paragraph', content: [{ type: 'text', text: 'keep' }] },
          { type: 'fileAttachment', attrs: { url: local(), fileId: TEMP, filename: 'a.png' } },
        ],
      },
    });
    const transactions: unknown[] = [];
    editor.on('transaction', ({ transaction }) => transactions.push(transaction));
    expect(rewriteFileUrls(editor, { [local()]: `${BASE}/files/F1` })).toBe(2);
    expect(transactions).toHaveLength(1);
    const json = JSON.stringify(editor.getJSON());
    expect(json).not.toContain(local());
    expect(json.split(`${BASE}/files/F1`)).toHaveLength(3);
    expect(editor.can().undo()).toBe(false);
    editor.destroy();
  });
});

describe('a page created offline after its create replayed', () => {
  it('is cached under the service id with the content written locally, and reopens offline', async () => {
    const written = {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'written offline' }] }],
    };
    const cache: Record<string, unknown> = {
      [QUEUED]: {
        id: QUEUED,
        workspace_id: 'w',
        parent_id: null,
        title: 'Offline',
        icon: '',
        content: written,
        page_width: 'md',
      },
    };
    let queue: SyncQueueEntry[] = [
      {
        id: 1,
        operation: 'createPage',
        entity_type: 'page',
        entity_id: QUEUED,
        payload: JSON.stringify({ workspace_id: 'w', title: 'Offline', icon: '', parent_id: null }),
        created_at: '',
        retries: 0,
        last_error: null,
      },
      {
        id: 2,
        operation: 'updatePage',
        entity_type: 'page',
        entity_id: QUEUED,
        payload: JSON.stringify({ content: written }),
        created_at: '',
        retries: 0,
        last_error: null,
      },
    ];
    Object.assign(bridge.handlers, {
      get_sync_queue_entries: () => JSON.stringify(queue),
      delete_sync_queue_entry: (a: Record<string, unknown>) => {
        queue = queue.filter((e) => e.id !== a.entry_id);
        return null;
      },
      clear_dirty_flag: () => null,
      get_cached_page: (a: Record<string, unknown>) => {
        if (!cache[String(a.page_id)]) throw 'Query returned no rows';
        return JSON.stringify(cache[String(a.page_id)]);
      },
      cache_page: (a: Record<string, unknown>) => {
        const page = JSON.parse(String(a.page)) as { id: string };
        cache[page.id] = page;
        return null;
      },
      delete_page_locally: (a: Record<string, unknown>) => {
        delete cache[String(a.page_id)];
        queue.push({
          id: 99,
          operation: 'deletePage',
          entity_type: 'page',
          entity_id: String(a.page_id),
          payload: '{}',
          created_at: '',
          retries: 0,
          last_error: null,
        });
        return null;
      },
    });
    const service = useService({
      'POST /api/v1/workspaces/w/pages': () =>
        jsonReply(201, { id: 'S-NEW', workspace_id: 'w', parent_id: null, title: 'Offline', icon: '', content: null }),
      'PATCH /api/v1/pages/S-NEW': ok,
    });
    await client.replaySyncQueue();
    expect(queue).toEqual([]);
    expect(service.sent.map((s) => `${s.method} ${s.path}`)).toEqual([
      'POST /api/v1/workspaces/w/pages',
      'PATCH /api/v1/pages/S-NEW',
    ]);
    expect(cache[QUEUED]).toBeUndefined();
    expect(cache['S-NEW']).toMatchObject({ id: 'S-NEW', title: 'Offline', content: written, page_width: 'md' });

    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    await expect(client.getPage(QUEUED)).resolves.toMatchObject({ id: 'S-NEW', content: written });
    await client.updatePage(QUEUED, { title: 'Later' });
    const last = bridge.calls.at(-1)!;
    expect(last.name).toBe('update_page_locally');
    expect(last.args.page_id).toBe('S-NEW');
    expect(JSON.parse(last.args.params as string)).toMatchObject({ title: 'Later', base: { title: 'Offline' } });
  });
});

describe('the id map itself', () => {
  function countingStorage(full = false) {
    const items = new Map<string, string>();
    const storage: StorageLike & { reads: number; writes: number; full: boolean } = {
      reads: 0,
      writes: 0,
      full,
      getItem(key) {
        storage.reads++;
        return items.get(key) ?? null;
      },
      setItem(key, value) {
        if (storage.full) throw new DOMException('quota exceeded', 'QuotaExceededError');
        storage.writes++;
        items.set(key, value);
      },
    };
    return storage;
  }

  it('is read once and written through on each change', async () => {
    const storage = countingStorage();
    const ids = new IdMap(storage);
    const c = new DesktopApiClient(BASE, { background: false, ids });
    ids.notePendingCreate(PAGE, 'page');
    ids.recordServerId(PAGE, 'S');
    useService(anyRoute());
    for (let i = 0; i < 5; i++) await c.lockPage(PAGE);
    expect(storage.reads).toBe(1);
    expect(storage.writes).toBe(2);
    expect(new IdMap(storage).mapId(PAGE)).toBe('S');
  });

  it('keeps every id through a full storage, reports the failed save and saves once there is room', async () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const storage = countingStorage(true);
    const ids = new IdMap(storage);
    ids.notePendingCreate(PAGE, 'page');
    ids.recordServerId(PAGE, 'S');
    expect(ids.mapId(PAGE)).toBe('S');
    expect(error).toHaveBeenCalledWith('[DesktopApiClient] id map not saved, trying again:', expect.anything());
    storage.full = false;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(new IdMap(storage).mapId(PAGE)).toBe('S');
  });

  it('forgets entries only when old, named by no queue entry and without a local copy', async () => {
    const now = 100 * ID_MAP_KEEP_MS;
    const old = now - ID_MAP_KEEP_MS - 1;
    const ids = new IdMap();
    const named = '0b000000-0000-4000-8000-000000000001';
    const copied = '0b000000-0000-4000-8000-000000000002';
    const gone = '0b000000-0000-4000-8000-000000000003';
    const recent = '0b000000-0000-4000-8000-000000000004';
    for (const id of [named, copied, gone]) {
      ids.notePendingCreate(id, 'page');
      ids.recordServerId(id, `S-${id}`, old);
    }
    ids.notePendingCreate(recent, 'row', 'db');
    ids.recordServerId(recent, 'S-recent', now - 1000);
    ids.notePendingCreate(QUEUED, 'page');
    Object.assign(bridge.handlers, {
      get_sync_queue_entries: () =>
        JSON.stringify([
          {
            id: 1,
            operation: 'updatePage',
            entity_type: 'page',
            entity_id: 'x',
            payload: JSON.stringify({ parent_id: named }),
          },
        ]),
      get_cached_page: (a: Record<string, unknown>) => {
        if (a.page_id !== copied) throw 'Query returned no rows';
        return '{}';
      },
    });
    const c = new DesktopApiClient(BASE, { background: false, ids });
    await expect(c.pruneIdMap(now)).resolves.toBe(1);
    expect(ids.serverIdOf(gone)).toBeUndefined();
    for (const kept of [named, copied, recent]) expect(ids.serverIdOf(kept)).toBeDefined();
    expect(ids.isPending(QUEUED)).toBe(true);
    expect(JSON.parse(localStorage.getItem(ID_MAP_STORAGE_KEY)!).ids[gone]).toBeUndefined();
  });
});

describe('texts that are not ids', () => {
  it.each(['constructor', '__proto__', 'toString', 'hasOwnProperty', 'p1', ''])('%j travels unchanged', (text) => {
    const ids = new IdMap();
    expect(ids.mapBody({ [text]: text, list: [text] })).toEqual({ [text]: text, list: [text] });
    expect(ids.mapPath(`/api/v1/pages/${encodeURIComponent(text)}?q=${encodeURIComponent(text)}`)).toBe(
      `/api/v1/pages/${encodeURIComponent(text)}?q=${encodeURIComponent(text)}`,
    );
  });
});
