import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge, localFileUrl } from '../native/bridge';
import { onSignInRequired } from '../api/session';
import { clearTokens, saveTokens } from '../api/tokens';
import { DesktopApiClient } from './desktopApiClient';
import { fakeBridge, fakeFetch, jsonReply, type FakeBridge, type Route } from './testing/fakes';
import { yjsCacheJanitor, YJS_MAX_AGE_MS } from './yjsCacheJanitor';

const BASE = 'http://svc.test';
const page = { id: 'p1', workspace_id: 'w', parent_id: null, title: 'Old', icon: '', page_type: 'document' };

let bridge: FakeBridge;
let client: DesktopApiClient;

function useService(routes: Record<string, Route>) {
  const service = fakeFetch(routes, BASE);
  vi.stubGlobal('fetch', vi.fn(service.fetch));
  return service;
}

function setOnline(flag: boolean) {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(flag);
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  localStorage.clear();
  saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: 3600 });
  bridge = fakeBridge({
    get_cached_user: () => JSON.stringify({ id: 'u1', email: 'e', name: 'n', is_admin: false }),
    get_cached_page: () => JSON.stringify(page),
    update_page_locally: (a) => JSON.stringify({ ...page, ...JSON.parse(String(a.params)) }),
    create_page_locally: (a) => JSON.stringify({ id: a.page_id, title: a.title, parent_id: a.parent_id ?? null }),
    cache_page: () => null,
    cache_database_rows: () => null,
    get_cached_database_rows: () => '[]',
    delete_page_locally: () => null,
    get_sync_queue_entries: () =>
      JSON.stringify([
        { id: 3, operation: 'updatePage', entity_id: 'p1' },
        { id: 9, operation: 'deletePage', entity_id: 'p1' },
      ]),
    delete_sync_queue_entry: () => null,
  });
  setBridge(bridge);
  client = new DesktopApiClient(BASE, { background: false });
  setOnline(true);
  useService({}); // nothing leaves the machine unless a test routes it
});

afterEach(() => {
  setBridge(null);
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('the per-call gate', () => {
  const reply = (r: () => Response | never): Route => r;
  const cases: Array<{ name: string; online: boolean; route?: Route; local: boolean; error?: string }> = [
    { name: 'network flag off: local at once', online: false, local: true },
    { name: 'connection refused: local', online: true, local: true },
    { name: '503: local', online: true, route: reply(() => jsonReply(503, { error: 'down' })), local: true },
    { name: '502 HTML: local', online: true, route: reply(() => new Response('<html>', { status: 502 })), local: true },
    { name: '408: local', online: true, route: reply(() => jsonReply(408, {})), local: true },
    { name: '429: local', online: true, route: reply(() => jsonReply(429, {})), local: true },
    {
      name: '403 is the verdict',
      online: true,
      route: reply(() => jsonReply(403, { error: 'Read-only page' })),
      local: false,
      error: 'Read-only page',
    },
    {
      name: '409 is the verdict',
      online: true,
      route: reply(() => jsonReply(409, { error: 'Page is locked' })),
      local: false,
      error: 'Page is locked',
    },
    { name: '422 without text', online: true, route: reply(() => jsonReply(422, {})), local: false, error: 'HTTP 422' },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      setOnline(c.online);
      useService(c.route ? { 'PATCH /api/v1/pages/p1': c.route } : {});
      const call = client.updatePage('p1', { title: 'New' });
      if (c.local) {
        await expect(call).resolves.toMatchObject({ id: 'p1', title: 'New' });
        const args = bridge.calls.find((x) => x.name === 'update_page_locally')?.args as Record<string, string>;
        expect(args.page_id).toBe('p1');
        // The queued change carries what it started from, for the replay to weigh.
        expect(JSON.parse(args.params)).toEqual({ title: 'New', base: { made_at: expect.any(String), title: 'Old' } });
      } else {
        await expect(call).rejects.toThrow(c.error);
        expect(bridge.names()).not.toContain('update_page_locally');
      }
    });
  }

  it('success: reply returned and cached in the background', async () => {
    useService({ 'PATCH /api/v1/pages/p1': () => jsonReply(200, { ...page, title: 'New' }) });
    await expect(client.updatePage('p1', { title: 'New' })).resolves.toMatchObject({ title: 'New' });
    expect(JSON.parse(String(bridge.calls.find((c) => c.name === 'cache_page')?.args.page))).toMatchObject({
      title: 'New',
    });
  });

  it('a 2xx without body is a success, not a queued change', async () => {
    useService({ 'PATCH /api/v1/pages/p1': () => new Response('', { status: 200 }) });
    await expect(client.updatePage('p1', { title: 'New' })).resolves.toBeUndefined();
    expect(bridge.names()).not.toContain('update_page_locally');
  });

  it('after a call found the service away, reads start their local copy with the service call; writes wait for its failure', async () => {
    await client.getPage('p1'); // refused: the service is away
    bridge.calls.length = 0;
    const answers: Array<(response: Response) => void> = [];
    const later = () => new Promise<Response>((resolve) => answers.push(resolve));
    useService({ 'GET /api/v1/pages/p1': later, 'PATCH /api/v1/pages/p1': later });

    const read = client.getPage('p1');
    await flush();
    expect(bridge.names()).toEqual(['get_cached_page']);
    const write = client.updatePage('p1', { title: 'New' });
    await flush();
    expect(bridge.names()).not.toContain('update_page_locally');

    // The service came back: its answers win, and the next read waits for it alone.
    for (const answer of answers) answer(jsonReply(200, { ...page, title: 'From the service' }));
    await expect(read).resolves.toMatchObject({ title: 'From the service' });
    await expect(write).resolves.toMatchObject({ title: 'From the service' });
    bridge.calls.length = 0;
    useService({ 'GET /api/v1/pages/p1': () => jsonReply(200, page) });
    await client.getPage('p1');
    expect(bridge.names()).not.toContain('get_cached_page');
  });

  it('ids of records created offline and not yet replayed stay local; replayed ones are sent mapped', async () => {
    const service = useService({ 'PATCH /api/v1/pages/srv-9': () => jsonReply(200, { ...page, id: 'srv-9' }) });
    client.ids.notePendingCreate('p1', 'page');
    await client.updatePage('p1', { title: 'X' });
    expect(service.sent).toHaveLength(0);
    expect(bridge.names()).toContain('update_page_locally');
    client.ids.recordServerId('p1', 'srv-9');
    await client.updatePage('p1', { title: 'Y' });
    expect(service.sent.map((s) => s.path)).toEqual(['/api/v1/pages/srv-9']);
  });
});

describe('sign-in ended', () => {
  it('a 401 after a refused refresh reaches the caller, nothing is queued, and sign-in is asked for', async () => {
    saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: -60 });
    const signIn = vi.fn();
    const off = onSignInRequired(signIn);
    const service = useService({
      'POST /api/v1/auth/refresh': () => jsonReply(401, { error: 'refresh token revoked' }),
      'PATCH /api/v1/pages/p1': () => jsonReply(401, { error: 'missing token' }),
    });
    await expect(client.updatePage('p1', { title: 'X' })).rejects.toThrow('missing token');
    off();
    expect(signIn).toHaveBeenCalledTimes(1);
    expect(service.sent[1].headers.Authorization).toBeUndefined();
    expect(bridge.names()).not.toContain('update_page_locally');
  });

  it('starting offline with an expired access token keeps the refresh token and answers from the cache', async () => {
    saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: -60 });
    setOnline(false);
    useService({});
    await expect(client.refreshSession()).resolves.toBe('unreachable');
    await expect(client.me()).resolves.toMatchObject({ id: 'u1' });
    expect(localStorage.getItem('qv_refresh_token')).toBe('r');
  });
});

describe('signing out while a call waits on the service', () => {
  // The service answers only once the session has ended, as when a sign-out clears the store.
  const afterSignOut = (reply: () => Response) => async () => {
    clearTokens();
    return reply();
  };
  it.each([
    ['a change falls back to the store', () => new Response('down', { status: 503 }), 'update_page_locally'],
    ['a reply is copied into the store', () => jsonReply(200, { ...page, title: 'New' }), 'cache_page'],
  ])('%s: not for the ended session', async (_name, reply, command) => {
    useService({ 'PATCH /api/v1/pages/p1': afterSignOut(reply) });
    await client.updatePage('p1', { title: 'New' }).catch((error: unknown) => {
      expect(error).toMatchObject({ name: 'SignedOutError' });
    });
    await flush();
    expect(bridge.names()).not.toContain(command);
  });

  it('nothing is queued once signed out, while reads still answer from the store', async () => {
    clearTokens();
    setOnline(false);
    await expect(client.updatePage('p1', { title: 'New' })).rejects.toMatchObject({ name: 'SignedOutError' });
    await expect(client.getPage('p1')).resolves.toMatchObject({ id: 'p1' });
    expect(bridge.names()).not.toContain('update_page_locally');
  });
});

describe('local writes', () => {
  it('an offline create keeps only title, icon and parent_id, with the cached user', async () => {
    setOnline(false);
    const created = await client.createPage('w', { title: 'T', icon: '📄', parent_id: 'p0', extra: 1 } as never);
    const args = bridge.calls.find((c) => c.name === 'create_page_locally')!.args;
    expect(Object.keys(args).sort()).toEqual(['created_by', 'icon', 'page_id', 'parent_id', 'title', 'workspace_id']);
    expect(args).toMatchObject({ workspace_id: 'w', title: 'T', icon: '📄', parent_id: 'p0', created_by: 'u1' });
    expect(args.page_id).toMatch(/^[0-9a-f-]{36}$/);
    expect(created.id).toBe(args.page_id);
  });

  it('without a cached user the local write names nobody', async () => {
    setOnline(false);
    bridge.handlers.get_cached_user = () => {
      throw 'Query returned no rows';
    };
    await client.createPage('w', {});
    expect(bridge.calls.find((c) => c.name === 'create_page_locally')!.args).toMatchObject({
      title: '',
      icon: '',
      parent_id: null,
      created_by: '',
    });
  });

  it('a local write that fails rejects with the command message', async () => {
    setOnline(false);
    bridge.handlers.create_row_locally = () => {
      throw 'FOREIGN KEY constraint failed';
    };
    await expect(client.createRow('db', { a: 1 })).rejects.toThrow('FOREIGN KEY constraint failed');
  });

  it('a page deleted online leaves the cache without a second delete in the queue', async () => {
    useService({ 'DELETE /api/v1/pages/p1': () => new Response(null, { status: 204 }) });
    await client.deletePage('p1');
    await flush();
    expect(bridge.calls.filter((c) => c.name !== 'get_sync_queue_entries')).toEqual([
      { name: 'delete_page_locally', args: { page_id: 'p1' } },
      { name: 'delete_sync_queue_entry', args: { entry_id: 9 } },
    ]);
  });

  it('an offline favourite carries the cached page details, or defaults when the page is not cached', async () => {
    setOnline(false);
    bridge.handlers.add_favorite_locally = (a) => JSON.stringify(a);
    await client.addFavorite('p1');
    bridge.handlers.get_cached_page = () => {
      throw 'Query returned no rows';
    };
    await client.addFavorite('p2');
    const [withPage, without] = bridge.calls.filter((c) => c.name === 'add_favorite_locally').map((c) => c.args);
    expect(withPage).toMatchObject({
      user_id: 'u1',
      page_id: 'p1',
      page_title: 'Old',
      page_icon: '',
      page_type: 'document',
      page_workspace_id: 'w',
    });
    expect(without).toMatchObject({
      page_id: 'p2',
      page_title: '',
      page_icon: '',
      page_type: 'document',
      page_workspace_id: '',
    });
  });

  it('an offline delete is queued by the local command and awaited', async () => {
    setOnline(false);
    await client.deletePage('p1');
    expect(bridge.names()).toEqual(['delete_page_locally']);
  });

  it('rows created one after another refresh the cached rows once, when the writes pause', async () => {
    const quick = new DesktopApiClient(BASE, { background: false, refreshIdleMs: 30 });
    let listed = 0;
    useService({
      'POST /api/v1/databases/db/rows': () => jsonReply(201, { id: 'r', cells: {} }),
      'GET /api/v1/databases/db/rows': () => {
        listed += 1;
        return jsonReply(200, []);
      },
    });
    for (let i = 0; i < 5; i++) await quick.createRow('db', {});
    expect(listed).toBe(0);
    await vi.waitFor(() => expect(listed).toBe(1));
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(listed).toBe(1);
  });

  it.each([
    [{}, true],
    [{ sorts: [{ property_id: 'a', direction: 'asc' as const }] }, true],
    [{ filters: [{ property_id: 'a', operator: 'equals', value: 'x' }] }, false],
  ])('listRows %j caches the rows: %s', async (options, cached) => {
    useService({ 'GET /api/v1/databases/db/rows': () => jsonReply(200, [{ id: 'r1' }]) });
    await client.listRows('db', options);
    expect(bridge.names().includes('cache_database_rows')).toBe(cached);
  });
});

describe('uploads', () => {
  beforeEach(() => {
    bridge.handlers.save_pending_upload = () => null;
    bridge.handlers.enqueue_sync_entry = () => 1;
    bridge.handlers.delete_pending_upload = () => null;
    bridge.handlers.cache_file_data = () => null;
  });

  it('offline: saved, queued as application/octet-stream when untyped, and served by the local scheme', async () => {
    setOnline(false);
    const record = await client.uploadFile('w', new File(['hello'], 'notes'));
    const save = bridge.calls.find((c) => c.name === 'save_pending_upload')!.args;
    const entry = bridge.calls.find((c) => c.name === 'enqueue_sync_entry')!.args;
    expect(save).toEqual({
      temp_id: record.id,
      data_base64: btoa('hello'),
      filename: 'notes',
      content_type: 'application/octet-stream',
    });
    expect(entry).toMatchObject({ operation: 'uploadFile', entity_type: 'file', entity_id: record.id });
    expect(JSON.parse(String(entry.payload))).toEqual({
      workspace_id: 'w',
      temp_id: record.id,
      filename: 'notes',
      content_type: 'application/octet-stream',
    });
    expect(record).toMatchObject({ filename: 'notes', size_bytes: 5, url: localFileUrl(record.id) });
  });

  it('offline: a failed queue entry removes the saved bytes again', async () => {
    setOnline(false);
    bridge.handlers.enqueue_sync_entry = () => {
      throw 'database is locked';
    };
    await expect(client.uploadFile('w', new File(['x'], 'x.txt', { type: 'text/plain' }))).rejects.toThrow(
      'database is locked',
    );
    const saved = bridge.calls.find((c) => c.name === 'save_pending_upload')!.args.temp_id;
    expect(bridge.calls.at(-1)).toEqual({ name: 'delete_pending_upload', args: { temp_id: saved } });
  });

  it('online: the caller’s bytes are cached under the service id', async () => {
    useService({
      'POST /api/v1/workspaces/w/files': () =>
        jsonReply(201, {
          id: 'f1',
          filename: 'x.txt',
          content_type: 'text/plain',
          size_bytes: 1,
          url: '/files/f1',
          created_at: '',
        }),
    });
    await client.uploadFile('w', new File(['x'], 'x.txt', { type: 'text/plain' }));
    await flush();
    expect(bridge.calls.find((c) => c.name === 'cache_file_data')!.args).toEqual({
      file_id: 'f1',
      data_base64: btoa('x'),
      filename: 'x.txt',
      content_type: 'text/plain',
      server_url: `${BASE}/files/f1`,
    });
  });
});

describe('yjsCacheJanitor', () => {
  it('drops copies unopened for more than 30 days and keeps the rest', () => {
    const now = 10_000_000_000;
    const day = 86_400_000;
    localStorage.setItem('ombry-yjs-access-old', String(now - 31 * day));
    localStorage.setItem('ombry-yjs-access-recent', String(now - 29 * day));
    localStorage.setItem('ombry-yjs-access-edge', String(now - YJS_MAX_AGE_MS));
    localStorage.setItem('ombry-yjs-access-junk', 'yesterday');
    const deleted: string[] = [];
    vi.stubGlobal('indexedDB', { deleteDatabase: (name: string) => deleted.push(name) });
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    expect(yjsCacheJanitor(now)).toBe(1);
    expect(deleted).toEqual(['ombry-page-old']);
    expect(localStorage.getItem('ombry-yjs-access-old')).toBeNull();
    for (const kept of ['recent', 'edge', 'junk'])
      expect(localStorage.getItem(`ombry-yjs-access-${kept}`)).not.toBeNull();
    expect(info).toHaveBeenCalledWith('[yjs-persistence] cleaned up 1 stale IndexedDB entries');
  });
});

describe('replies that are not our service’s', () => {
  it.each([
    ['200 with a portal page', () => new Response('<html>Sign in to the Wi-Fi</html>', { status: 200 })],
    ['201 with plain text', () => new Response('OK', { status: 201 })],
    ['403 with a proxy page', () => new Response('<html>blocked</html>', { status: 403 })],
  ])('%s: the change is applied locally and queued', async (_name, reply) => {
    useService({ 'PATCH /api/v1/pages/p1': reply });
    await expect(client.updatePage('p1', { title: 'New' })).resolves.toMatchObject({ id: 'p1', title: 'New' });
    expect(bridge.names()).toContain('update_page_locally');
  });

  it('a replayed entry answered with a portal page stays queued and stops the run', async () => {
    const entries = [
      { id: 1, operation: 'updatePage', entity_type: 'page', entity_id: 'p1', payload: '{"title":"A"}' },
      { id: 2, operation: 'updatePage', entity_type: 'page', entity_id: 'p2', payload: '{"title":"B"}' },
    ];
    Object.assign(bridge.handlers, {
      get_sync_queue_entries: () => JSON.stringify(entries),
      clear_dirty_flag: () => null,
      mark_sync_entry_failed: () => null,
    });
    saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: 3600 });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const service = useService({
      'PATCH /api/v1/pages/p1': () => new Response('<html>portal</html>', { status: 200 }),
    });
    await client.replaySyncQueue();
    expect(service.sent).toHaveLength(1);
    expect(bridge.names()).not.toContain('delete_sync_queue_entry');
    expect(bridge.names()).not.toContain('mark_sync_entry_failed');
  });
});

describe('an access token that cannot be refreshed because the service is away', () => {
  beforeEach(() => {
    saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: -60 });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  it.each([
    ['a 503 refresh', () => jsonReply(503, { error: 'maintenance' })],
    ['a 429 refresh', () => jsonReply(429, {})],
    ['a proxy page', () => new Response('<html>502</html>', { status: 502 })],
  ])('%s: the tokens stay, and the refused call is answered by the local store', async (_name, refresh) => {
    useService({
      'POST /api/v1/auth/refresh': refresh,
      'GET /api/v1/pages/p1': () => jsonReply(401, { error: 'token expired' }),
      'PATCH /api/v1/pages/p1': () => jsonReply(401, { error: 'token expired' }),
    });
    await expect(client.getPage('p1')).resolves.toMatchObject({ id: 'p1', title: 'Old' });
    await expect(client.updatePage('p1', { title: 'New' })).resolves.toMatchObject({ title: 'New' });
    expect(localStorage.getItem('qv_refresh_token')).toBe('r');
    expect(localStorage.getItem('qv_access_token')).toBe('a');
  });

  it('an upload falls back to the offline upload instead of failing with 401', async () => {
    Object.assign(bridge.handlers, { save_pending_upload: () => null, enqueue_sync_entry: () => 1 });
    useService({
      'POST /api/v1/auth/refresh': () => jsonReply(503, {}),
      'POST /api/v1/workspaces/w/files': () => jsonReply(401, { error: 'token expired' }),
    });
    const record = await client.uploadFile('w', new File(['x'], 'x.txt', { type: 'text/plain' }));
    expect(record.url).toBe(localFileUrl(record.id));
    expect(bridge.names()).toContain('enqueue_sync_entry');
  });

  it('a refused refresh still ends the sign-in: the 401 reaches the caller', async () => {
    useService({
      'POST /api/v1/auth/refresh': () => jsonReply(401, { error: 'revoked' }),
      'GET /api/v1/pages/p1': () => jsonReply(401, { error: 'missing token' }),
    });
    await expect(client.getPage('p1')).rejects.toThrow('missing token');
    expect(localStorage.getItem('qv_refresh_token')).toBeNull();
  });
});
