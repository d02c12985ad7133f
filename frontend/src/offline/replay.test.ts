import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { saveTokens } from '../api/tokens';
import { localFileUrl, setBridge } from '../native/bridge';
import { DesktopApiClient } from './desktopApiClient';
import { failureAction } from './replayRules';
import { contentHash } from './conflictRules';
import { ApiError } from '../api/errors';
import { fakeBridge, fakeFetch, jsonReply, type FakeBridge, type Route } from './testing/fakes';
import type { SyncQueueEntry } from './syncTypes';

const BASE = 'http://svc.test';

interface Queue {
  entries: SyncQueueEntry[];
  failed: Record<number, string>;
  bridge: FakeBridge;
}

let nextId = 1;
function entry(operation: string, entityType: string, entityId: string, payload: unknown): SyncQueueEntry {
  return {
    id: nextId++,
    operation,
    entity_type: entityType,
    entity_id: entityId,
    payload: JSON.stringify(payload),
    created_at: '',
    retries: 0,
    last_error: null,
  };
}

/** A picture added offline under its temporary id, queued for upload. */
const uploadEntry = (temp: string) =>
  entry('uploadFile', 'file', temp, { workspace_id: 'w', temp_id: temp, filename: 'a.png', content_type: 'image/png' });

function queueBridge(entries: SyncQueueEntry[]): Queue {
  const q: Queue = { entries: [...entries], failed: {}, bridge: fakeBridge() };
  Object.assign(q.bridge.handlers, {
    get_sync_queue_entries: () => JSON.stringify(q.entries),
    delete_sync_queue_entry: (a: Record<string, unknown>) => {
      q.entries = q.entries.filter((e) => e.id !== a.entry_id);
      return null;
    },
    mark_sync_entry_failed: (a: Record<string, unknown>) => {
      q.failed[a.entry_id as number] = String(a.error);
      return null;
    },
    clear_dirty_flag: () => null,
    cache_page: () => null,
    delete_page_locally: (a: Record<string, unknown>) => {
      q.entries.push(entry('deletePage', 'page', String(a.page_id), {}));
      return null;
    },
  });
  setBridge(q.bridge);
  return q;
}

function useService(routes: Record<string, Route>) {
  const service = fakeFetch(routes, BASE);
  vi.stubGlobal('fetch', vi.fn(service.fetch));
  return service;
}

let client: DesktopApiClient;
beforeEach(() => {
  localStorage.clear();
  saveTokens({ access_token: 'a', refresh_token: 'r', expires_in: 3600 });
  client = new DesktopApiClient(BASE, { background: false });
  useService({}); // nothing leaves the machine unless a test routes it
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  setBridge(null);
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('failureAction', () => {
  it.each([
    [new ApiError(404, 'Page not found'), 'skip'],
    [new ApiError(400, 'bad title'), 'skip'],
    [new ApiError(403, 'nope'), 'skip'],
    [new ApiError(409, 'conflict'), 'skip'],
    [new ApiError(408, 'HTTP 408'), 'stop'],
    [new ApiError(429, 'HTTP 429'), 'stop'],
    [new ApiError(503, 'page not found upstream'), 'stop'],
    [new TypeError('Failed to fetch'), 'stop'],
    ['Query returned no rows', 'stop'],
    [new Error('file not found'), 'skip'],
    [new Error('access forbidden'), 'skip'],
    [new Error('Forbidden'), 'stop'],
  ])('%s -> %s', (error, action) => expect(failureAction(error)).toBe(action));
});

describe('replaySyncQueue', () => {
  it('marks 4xx entries failed and goes on; deletes successes and clears their dirty flag', async () => {
    const q = queueBridge([
      entry('updatePage', 'page', 'gone', { title: 'A' }),
      entry('updatePage', 'page', 'bad', { title: '' }),
      entry('updatePage', 'page', 'ok', { title: 'B' }),
    ]);
    useService({
      'PATCH /api/v1/pages/gone': () => jsonReply(404, { error: 'Page not found' }),
      'PATCH /api/v1/pages/bad': () => jsonReply(400, { error: 'title must not be empty' }),
      'PATCH /api/v1/pages/ok': () => jsonReply(200, { id: 'ok' }),
    });
    const [gone, bad] = q.entries;
    await client.replaySyncQueue();
    expect(q.failed).toEqual({ [gone.id]: 'Page not found', [bad.id]: 'title must not be empty' });
    expect(q.entries.map((e) => e.entity_id)).toEqual(['gone', 'bad']);
    expect(q.bridge.calls.find((c) => c.name === 'clear_dirty_flag')?.args).toEqual({
      entity_type: 'page',
      entity_id: 'ok',
    });
  });

  it.each([
    ['503', () => jsonReply(503, { error: 'maintenance' })],
    ['a dropped connection', undefined],
  ])('stops the run at %s and leaves the rest queued', async (_name, reply) => {
    const q = queueBridge([
      entry('deleteRow', 'row', 'r1', { database_id: 'd' }),
      entry('deleteRow', 'row', 'r2', { database_id: 'd' }),
    ]);
    const service = useService(reply ? { 'DELETE /api/v1/databases/d/rows/r1': reply } : {});
    await client.replaySyncQueue();
    expect(service.sent).toHaveLength(1);
    expect(q.entries).toHaveLength(2);
    expect(q.failed).toEqual({});
  });

  it('deletes an entry of an unknown operation', async () => {
    const q = queueBridge([entry('renameWorkspace', 'workspace', 'w', {})]);
    useService({});
    await client.replaySyncQueue();
    expect(q.entries).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('[sync] unknown operation: renameWorkspace');
  });

  it('drops a request that arrives while a run is busy', async () => {
    const q = queueBridge([entry('addFavorite', 'favorite', 'f', { page_id: 'p' })]);
    let release!: () => void;
    const service = useService({
      'POST /api/v1/pages/p/favorite': () =>
        new Promise<Response>((resolve) => (release = () => resolve(jsonReply(200, {})))),
    });
    const first = client.replaySyncQueue();
    await vi.waitFor(() => expect(service.sent).toHaveLength(1));
    await client.replaySyncQueue();
    expect(client._replayInProgress).toBe(true);
    release();
    await first;
    expect(service.sent).toHaveLength(1);
    expect(q.entries).toEqual([]);
    expect(client._replayInProgress).toBe(false);
  });

  it('does nothing when the token expired and cannot be refreshed', async () => {
    localStorage.clear();
    const q = queueBridge([entry('deletePage', 'page', 'p', {})]);
    useService({});
    await client.replaySyncQueue();
    expect(q.bridge.names()).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith(
      expect.stringContaining('cannot replay: token expired and refresh failed'),
    );
  });

  it('sends the operations to their endpoints with the payload fields', async () => {
    const q = queueBridge([
      entry('createRow', 'row', 'r1', { cells: { a: 1 }, database_id: 'd' }),
      entry('updateRow', 'row', 'r2', { cells: { a: 2 }, database_id: 'd', position: 3.0 }),
      entry('updateProperty', 'property', 'pr', { database_id: 'd', params: { name: 'N' }, property_id: 'pr' }),
      entry('createProperty', 'property', 'np', {
        config: { options: [] },
        database_id: 'd',
        name: 'Stage',
        type: 'select',
      }),
      entry('createView', 'view', 'v', { config: {}, database_id: 'd', name: 'Board', type: 'kanban' }),
      entry('removeFavorite', 'favorite', 'f', { page_id: 'p' }),
    ]);
    const ok = () => jsonReply(200, { id: 'srv' });
    const service = useService({
      'POST /api/v1/databases/d/rows': ok,
      'PATCH /api/v1/databases/d/rows/r2': ok,
      'PATCH /api/v1/databases/d/properties/pr': ok,
      'POST /api/v1/databases/d/properties': ok,
      'POST /api/v1/databases/d/views': ok,
      'DELETE /api/v1/pages/p/favorite': () => new Response(null, { status: 204 }),
    });
    await client.replaySyncQueue();
    expect(q.entries).toEqual([]);
    expect(service.sent.map((s) => [s.method, s.path, s.body])).toEqual([
      ['POST', '/api/v1/databases/d/rows', { cells: { a: 1 } }],
      ['PATCH', '/api/v1/databases/d/rows/r2', { cells: { a: 2 }, position: 3 }],
      ['PATCH', '/api/v1/databases/d/properties/pr', { name: 'N' }],
      ['POST', '/api/v1/databases/d/properties', { name: 'Stage', type: 'select', config: { options: [] } }],
      ['POST', '/api/v1/databases/d/views', { name: 'Board', type: 'kanban', config: {} }],
      ['DELETE', '/api/v1/pages/p/favorite', undefined],
    ]);
  });
});

describe('replay listener', () => {
  it('runs a replay on sync-replay-request and logs a failing run', async () => {
    const q = queueBridge([entry('removeFavorite', 'favorite', 'f', { page_id: 'p' })]);
    useService({ 'DELETE /api/v1/pages/p/favorite': () => new Response(null, { status: 204 }) });
    const listening = new DesktopApiClient(BASE, { background: false });
    listening.setupReplayListener();
    q.bridge.emit('sync-replay-request', 1);
    await vi.waitFor(() => expect(q.entries).toEqual([]));

    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    q.bridge.handlers.get_sync_queue_entries = () => {
      throw 'database disk image is malformed';
    };
    q.bridge.emit('sync-replay-request', 0);
    await vi.waitFor(() =>
      expect(error).toHaveBeenCalledWith('[DesktopApiClient] sync replay failed:', expect.anything()),
    );
  });
});

describe('records created offline', () => {
  it('later entries reach the created record across runs, and the local copy leaves the cache', async () => {
    const q = queueBridge([
      entry('createPage', 'page', 'L1', { icon: '', parent_id: null, title: 'Parent', workspace_id: 'w' }),
      entry('createPage', 'page', 'L2', { icon: '', parent_id: 'L1', title: 'Child', workspace_id: 'w' }),
      entry('updatePage', 'page', 'L1', { title: 'Parent 2' }),
    ]);
    let childDown = true;
    const service = useService({
      'POST /api/v1/workspaces/w/pages': (sent) => {
        const body = sent.body as { title: string };
        if (body.title === 'Child' && childDown) return jsonReply(503, {});
        return jsonReply(201, { id: body.title === 'Parent' ? 'S1' : 'S2', title: body.title });
      },
      'PATCH /api/v1/pages/S1': () => jsonReply(200, { id: 'S1' }),
    });
    await client.replaySyncQueue();
    expect(q.entries.map((e) => [e.operation, e.entity_id])).toEqual([
      ['createPage', 'L2'],
      ['updatePage', 'L1'],
    ]);
    expect(q.bridge.calls.find((c) => c.name === 'delete_page_locally')?.args).toEqual({ page_id: 'L1' });

    childDown = false;
    // a fresh load of the application: the map survives in storage
    await new DesktopApiClient(BASE, { background: false }).replaySyncQueue();
    expect(q.entries).toEqual([]);
    const creates = service.sent.filter((s) => s.method === 'POST').map((s) => s.body);
    expect(creates).toEqual([
      { title: 'Parent', icon: '', parent_id: null },
      { title: 'Child', icon: '', parent_id: 'S1' },
      { title: 'Child', icon: '', parent_id: 'S1' },
    ]);
    expect(service.sent.at(-1)).toMatchObject({
      method: 'PATCH',
      path: '/api/v1/pages/S1',
      body: { title: 'Parent 2' },
    });
  });

  it('a create that already reached the service is not sent again', async () => {
    const create = entry('createRow', 'row', 'LR', { cells: {}, database_id: 'd' });
    const q = queueBridge([create]);
    q.bridge.handlers.delete_sync_queue_entry = () => {
      throw 'database is locked';
    };
    const service = useService({ 'POST /api/v1/databases/d/rows': () => jsonReply(201, { id: 'SR' }) });
    await client.replaySyncQueue();
    q.bridge.handlers.delete_sync_queue_entry = () => {
      q.entries = [];
      return null;
    };
    await client.replaySyncQueue();
    expect(service.sent).toHaveLength(1);
    expect(q.entries).toEqual([]);
  });
});

describe('upload replay', () => {
  it('uploads, rewrites cached pages, caches the bytes, and gives later page edits the service URL', async () => {
    const temp = '7e57f11e-0000-4000-8000-00000000a001';
    const local = localFileUrl(temp);
    const q = queueBridge([
      uploadEntry(temp),
      entry('updatePage', 'page', 'p', {
        content: { type: 'doc', content: [{ type: 'image', attrs: { src: local } }] },
      }),
    ]);
    Object.assign(q.bridge.handlers, {
      read_pending_upload: () => btoa('PNGDATA'),
      rewrite_file_urls_in_pages: () => 1,
      cache_file_data: () => null,
      delete_pending_upload: () => null,
    });
    const service = useService({
      'POST /api/v1/workspaces/w/files': () =>
        jsonReply(201, {
          id: 'F1',
          filename: 'a.png',
          content_type: 'image/png',
          size_bytes: 7,
          url: '/files/F1',
          created_at: '',
        }),
      'PATCH /api/v1/pages/p': () => jsonReply(200, { id: 'p' }),
    });
    await client.replaySyncQueue();
    const uploaded = (service.sent[0].body as FormData).get('file') as File;
    expect([uploaded.name, uploaded.type, await uploaded.text()]).toEqual(['a.png', 'image/png', 'PNGDATA']);
    const url = `${BASE}/files/F1`;
    expect(
      q.bridge.calls.filter((c) =>
        ['rewrite_file_urls_in_pages', 'cache_file_data', 'delete_pending_upload'].includes(c.name),
      ),
    ).toEqual([
      { name: 'rewrite_file_urls_in_pages', args: { old_url: local, new_url: url } },
      {
        name: 'cache_file_data',
        args: {
          file_id: 'F1',
          data_base64: btoa('PNGDATA'),
          filename: 'a.png',
          content_type: 'image/png',
          server_url: url,
        },
      },
      { name: 'delete_pending_upload', args: { temp_id: temp } },
    ]);
    expect(JSON.stringify(service.sent[1].body)).toContain(url);
    expect(JSON.stringify(service.sent[1].body)).not.toContain(local);
    expect(q.entries).toEqual([]);
  });
});

describe('offline page content against changes made elsewhere', () => {
  const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
  const doc = (...texts: string[]) => ({ type: 'doc', content: texts.map(para) });
  const MADE = new Date(Date.now() - 60_000).toISOString();

  /** A fake service page that takes PATCHes, as the service stores them. */
  function servicePage(content: unknown) {
    const page = { id: 'p', title: 'T', content, updated_at: new Date(Date.now() - 120_000).toISOString() };
    const service = useService({
      'GET /api/v1/pages/p': () => jsonReply(200, page),
      'PATCH /api/v1/pages/p': (sent) => {
        Object.assign(page, sent.body as object, { updated_at: new Date().toISOString() });
        return jsonReply(200, page);
      },
    });
    const patches = () =>
      service.sent.filter((s) => s.method === 'PATCH').map((s) => s.body as Record<string, unknown>);
    return { page, patches };
  }

  // The first entry starts from the page as the local store reads it: {} for a page without content.
  it.each<[string, unknown, unknown]>([
    ['a page with content', doc('a'), doc('a')],
    ['a page that never had content', null, {}],
  ])('a single device replays each queued snapshot as it is, one after the other: %s', async (_n, start, cached) => {
    const { patches } = servicePage(start);
    queueBridge([
      entry('updatePage', 'page', 'p', {
        content: doc('a', 'b'),
        base: { made_at: MADE, content_hash: contentHash(cached) },
      }),
      entry('updatePage', 'page', 'p', {
        title: 'T2',
        base: { made_at: MADE, title: 'T' },
      }),
      entry('updatePage', 'page', 'p', {
        content: doc('b'),
        base: { made_at: MADE, content_hash: contentHash(doc('a', 'b')) },
      }),
      entry('updatePage', 'page', 'p', {
        content: doc('b', 'c'),
        base: { made_at: MADE, content_hash: contentHash(doc('b')) },
      }),
    ]);
    await client.replaySyncQueue();
    expect(patches()).toEqual([
      { content: doc('a', 'b') },
      { title: 'T2' },
      { content: doc('b') },
      { content: doc('b', 'c') },
    ]);
  });

  it('content changed elsewhere is joined once, at the last entry, keeping both sides', async () => {
    const { patches } = servicePage(doc('a', 'theirs'));
    queueBridge([
      entry('updatePage', 'page', 'p', {
        content: doc('a', 'x'),
        base: { made_at: MADE, content_hash: contentHash(doc('a')) },
      }),
      entry('updatePage', 'page', 'p', {
        content: doc('a', 'xy'),
        icon: 'i',
        base: { made_at: MADE, content_hash: contentHash(doc('a', 'x')) },
      }),
    ]);
    await client.replaySyncQueue();
    // No local shared copy here: the blocks are joined, and nothing is written before the join.
    expect(patches()).toEqual([{ icon: 'i', content: doc('a', 'xy', 'theirs') }]);
  });

  it('an entry without a base (an older build) is sent as it is', async () => {
    const { patches } = servicePage(doc('theirs'));
    queueBridge([entry('updatePage', 'page', 'p', { content: doc('mine') })]);
    await client.replaySyncQueue();
    expect(patches()).toEqual([{ content: doc('mine') }]);
  });
});

describe('a page with an offline upload, replayed over runs that stop', () => {
  const temp = '7e57f11e-0000-4000-8000-00000000a002';
  const local = localFileUrl(temp);
  const served = `${BASE}/files/F2`;
  const MADE = new Date(Date.now() - 60_000).toISOString();
  const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
  const image = (src: string) => ({ type: 'image', attrs: { src } });
  const doc = (...blocks: unknown[]) => ({ type: 'doc', content: blocks });
  const mine = (src: string) => [
    doc(para('a'), image(src)),
    doc(para('a'), image(src), para('b')),
    doc(para('a'), image(src), para('b'), para('c')),
  ];
  // A service that stores blocks its own way: every block gets its attributes filled in.
  const fillAttrs = (content: unknown) => {
    const d = content as { content?: Array<Record<string, unknown>> };
    return { ...d, content: (d.content ?? []).map((b) => ({ ...b, attrs: { id: null, ...(b.attrs as object) } })) };
  };

  /**
   * The upload and three snapshots of one page as queued offline, each starting from the one
   * before; the service takes the upload, then fails one PATCH (`fails` = the how-manieth).
   */
  function setUp(opts: { fails: number; down: 'a 503' | 'a dropped connection'; normalise?: boolean }) {
    const stored = (content: unknown) => (opts.normalise ? fillAttrs(content) : content);
    const [first, second, third] = mine(local);
    // The first snapshot starts from the page as this device last read it from the service.
    const q = queueBridge([
      uploadEntry(temp),
      entry('updatePage', 'page', 'p', {
        content: first,
        base: { made_at: MADE, content_hash: contentHash(stored(doc(para('a')))) },
      }),
      entry('updatePage', 'page', 'p', { content: second, base: { made_at: MADE, content_hash: contentHash(first) } }),
      entry('updatePage', 'page', 'p', { content: third, base: { made_at: MADE, content_hash: contentHash(second) } }),
    ]);
    Object.assign(q.bridge.handlers, {
      read_pending_upload: () => btoa('PNGDATA'),
      rewrite_file_urls_in_pages: () => 1,
      cache_file_data: () => null,
      delete_pending_upload: () => null,
    });
    const page = {
      id: 'p',
      title: 'T',
      content: stored(doc(para('a'))) as unknown,
      updated_at: new Date(Date.now() - 120_000).toISOString(),
    };
    let patchesSeen = 0;
    const service = useService({
      'POST /api/v1/workspaces/w/files': () =>
        jsonReply(201, {
          id: 'F2',
          filename: 'a.png',
          content_type: 'image/png',
          size_bytes: 7,
          url: '/files/F2',
          created_at: '',
        }),
      'GET /api/v1/pages/p': () => jsonReply(200, page),
      'PATCH /api/v1/pages/p': (sent) => {
        patchesSeen += 1;
        if (patchesSeen === opts.fails) {
          if (opts.down === 'a 503') return jsonReply(503, { error: 'maintenance' });
          throw new TypeError('Failed to fetch');
        }
        const body = sent.body as Record<string, unknown>;
        Object.assign(page, body, 'content' in body ? { content: stored(body.content) } : {}, {
          updated_at: new Date().toISOString(),
        });
        return jsonReply(200, page);
      },
    });
    const patches = () => service.sent.filter((s) => s.method === 'PATCH').map((s) => s.body);
    /** A fresh load of the application replays what is left. */
    const replayAgain = () => new DesktopApiClient(BASE, { background: false }).replaySyncQueue();
    return { q, page, patches, replayAgain, stored };
  }

  it.each([
    [2, 'a 503', false],
    [3, 'a 503', false],
    [2, 'a dropped connection', false],
    [2, 'a 503', true],
    [3, 'a dropped connection', true],
  ] as const)(
    'PATCH %i failing with %s (service normalises: %s): the next run sends the rest as queued, the picture once',
    async (fails, down, normalise) => {
      const { q, page, patches, replayAgain, stored } = setUp({ fails, down, normalise });
      await client.replaySyncQueue();
      expect(q.entries).toHaveLength(4 - fails);
      await replayAgain();
      expect(q.entries).toEqual([]);
      const sent = mine(served);
      // every snapshot once, the failed one again, as queued minus the base and with the service's URL
      expect(patches()).toEqual([...sent.slice(0, fails), ...sent.slice(fails - 1)].map((content) => ({ content })));
      expect(page.content).toEqual(stored(sent[2]));
    },
  );

  it('content changed elsewhere between the runs is joined with the picture once', async () => {
    const { q, page, patches, replayAgain } = setUp({ fails: 2, down: 'a 503' });
    await client.replaySyncQueue();
    // another device adds a paragraph meanwhile
    page.content = doc(para('a'), image(served), para('theirs'));
    page.updated_at = new Date().toISOString();
    await replayAgain();
    expect(q.entries).toEqual([]);
    expect(patches().at(-1)).toEqual({
      content: doc(para('a'), image(served), para('b'), para('c'), para('theirs')),
    });
  });
});
