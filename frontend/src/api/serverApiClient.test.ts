import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, jsonReply, type Route } from '../offline/testing/fakes';
import { ApiError } from './errors';
import { ServerApiClient, dispositionFileName, rowsQuery } from './serverApiClient';
import { onSignInRequired } from './session';
import { ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, TOKEN_EXPIRES_AT_KEY, isTokenExpired, saveTokens } from './tokens';

const BASE = 'http://svc.test';

function useService(routes: Record<string, Route>) {
  const service = fakeFetch(routes, BASE);
  vi.stubGlobal('fetch', vi.fn(service.fetch));
  return service;
}

function signedIn(expiresInSeconds = 3600, refresh = 'r1') {
  saveTokens({ access_token: 'a1', refresh_token: refresh, expires_in: expiresInSeconds });
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

describe('request: replies and errors', () => {
  const cases: Array<{ name: string; reply: () => Response; result?: unknown; error?: string; status?: number }> = [
    { name: '204 resolves with nothing', reply: () => new Response(null, { status: 204 }), result: undefined },
    { name: '2xx with JSON resolves with it', reply: () => jsonReply(200, { id: 'p1' }), result: { id: 'p1' } },
    { name: '2xx with an empty body is a success', reply: () => new Response('', { status: 200 }), result: undefined },
    {
      name: '2xx with a non-JSON body did not come from our service',
      reply: () => new Response('<html>portal</html>', { status: 200 }),
      error: 'JSON',
      status: 200,
    },
    {
      name: 'error text of the body',
      reply: () => jsonReply(403, { error: 'You cannot edit this page' }),
      error: 'You cannot edit this page',
      status: 403,
    },
    { name: '500 with {} gives HTTP 500', reply: () => jsonReply(500, {}), error: 'HTTP 500', status: 500 },
    {
      name: '502 with HTML gives the parser error',
      reply: () => new Response('<html>bad gateway</html>', { status: 502 }),
      error: 'JSON',
      status: 502,
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      useService({ 'GET /api/v1/pages/p1': c.reply });
      const call = new ServerApiClient(BASE).getPage('p1');
      if (c.error === undefined) {
        await expect(call).resolves.toEqual(c.result);
      } else {
        const error = await call.catch((e: unknown) => e);
        expect(error).toBeInstanceOf(ApiError);
        expect((error as ApiError).message).toContain(c.error);
        expect((error as ApiError).status).toBe(c.status);
      }
    });
  }

  it('sends JSON with the bearer token, caller headers in between', async () => {
    signedIn();
    const service = useService({ 'PATCH /api/v1/pages/p1': () => jsonReply(200, { id: 'p1' }) });
    await new ServerApiClient(BASE).updatePage('p1', { title: 'A' });
    expect(service.sent[0].headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer a1' });
    expect(service.sent[0].body).toEqual({ title: 'A' });
  });

  it('encodes every id and token placed in a path', async () => {
    const service = useService({});
    const client = new ServerApiClient(BASE);
    await Promise.allSettled([
      client.getPage('a/b?c#d'),
      client.updateRow('db 1', '../x', {}),
      client.getSharedDatabaseRows('t/..', 'd%1'),
      client.acceptInvitation('tok/en'),
    ]);
    expect(service.sent.map((s) => s.path)).toEqual([
      '/api/v1/pages/a%2Fb%3Fc%23d',
      '/api/v1/databases/db%201/rows/..%2Fx',
      '/api/v1/shared/t%2F../databases/d%251/rows',
      '/api/v1/invitations/tok%2Fen/accept',
    ]);
  });
});

describe('query strings and bodies', () => {
  it.each([
    [{}, ''],
    [{ filters: [], sorts: [], filterOp: 'and' as const }, ''],
    [{ filterOp: 'or' as const }, '?filter_op=or'],
    [
      {
        filters: [{ property_id: 'p', operator: 'equals', value: 'x' }],
        sorts: [{ property_id: 'p', direction: 'asc' as const }],
      },
      `?filters=${encodeURIComponent('[{"property_id":"p","operator":"equals","value":"x"}]')}&sorts=${encodeURIComponent('[{"property_id":"p","direction":"asc"}]')}`,
    ],
  ])('rowsQuery(%j) = %s', (options, query) => {
    expect(rowsQuery(options)).toBe(query.replace(/%20/g, '+'));
  });

  it('adds keys only when they carry something', async () => {
    const service = useService({
      'POST /api/v1/auth/register': () =>
        jsonReply(200, { access_token: 'a', refresh_token: 'r', expires_in: 60, user: {} }),
      'GET /api/v1/notifications': () => jsonReply(200, []),
      'GET /api/v1/notifications?unread=true': () => jsonReply(200, []),
      'GET /api/v1/workspaces/w/search': () => jsonReply(200, []),
      'PATCH /api/v1/databases/d/rows/r': () => jsonReply(200, {}),
      'POST /api/v1/workspaces/w/databases': () => jsonReply(200, {}),
    });
    const client = new ServerApiClient(BASE);
    await client.register('e@x', 'pw', 'N', true, '');
    await client.listNotifications();
    await client.listNotifications(true);
    await client.searchPages('w', 'a&b c');
    await client.updateRow('d', 'r', { c: 1 });
    await client.createDatabase('w');
    expect(service.sent[0].body).toEqual({ email: 'e@x', password: 'pw', name: 'N', accept_terms: true });
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('r');
    expect(service.sent.slice(1, 4).map((s) => s.path)).toEqual([
      '/api/v1/notifications',
      '/api/v1/notifications?unread=true',
      '/api/v1/workspaces/w/search?q=a%26b%20c',
    ]);
    expect(service.sent[4].body).toEqual({ cells: { c: 1 } });
    expect(service.sent[5].body).toEqual({ title: 'Untitled Database' });
  });

  it('reads the download name from Content-Disposition', () => {
    expect(dispositionFileName('attachment; filename="my export.json"')).toBe('my export.json');
    expect(dispositionFileName('attachment; filename=data.json')).toBe('data.json');
    expect(dispositionFileName(null)).toBeNull();
  });

  it('logout clears the tokens first and sends no Authorization', async () => {
    signedIn();
    const service = useService({ 'POST /api/v1/auth/logout': () => jsonReply(500, {}) });
    await new ServerApiClient(BASE).logout();
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
    expect(service.sent[0].headers.Authorization).toBeUndefined();
    expect(service.sent[0].body).toEqual({ refresh_token: 'r1' });
    await new ServerApiClient(BASE).logout();
    expect(service.sent).toHaveLength(1);
  });
});

describe('tokens and refresh', () => {
  const refreshed = () => jsonReply(200, { access_token: 'a2', refresh_token: 'r2', expires_in: 900, user: {} });

  it('counts a token due within 30 s as expired and refreshes before the call', async () => {
    signedIn(20);
    expect(isTokenExpired()).toBe(true);
    const service = useService({
      'POST /api/v1/auth/refresh': refreshed,
      'GET /api/v1/me': () => jsonReply(200, { id: 'u' }),
    });
    await new ServerApiClient(BASE).me();
    expect(service.sent.map((s) => s.path)).toEqual(['/api/v1/auth/refresh', '/api/v1/me']);
    expect(service.sent[0].headers.Authorization).toBeUndefined();
    expect(service.sent[0].body).toEqual({ refresh_token: 'r1' });
    expect(service.sent[1].headers.Authorization).toBe('Bearer a2');
    expect(isTokenExpired()).toBe(false);
  });

  it('a refused refresh clears all three keys and asks for sign-in', async () => {
    signedIn(-10);
    useService({ 'POST /api/v1/auth/refresh': () => jsonReply(401, { error: 'invalid refresh token' }) });
    const signIn = vi.fn();
    const off = onSignInRequired(signIn);
    await expect(new ServerApiClient(BASE).tryRefresh()).resolves.toBe(false);
    off();
    for (const key of [ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, TOKEN_EXPIRES_AT_KEY])
      expect(localStorage.getItem(key)).toBeNull();
    expect(signIn).toHaveBeenCalledTimes(1);
  });

  it('a refresh that cannot reach the service keeps the tokens', async () => {
    signedIn(-10);
    useService({});
    const client = new ServerApiClient(BASE);
    await expect(client.refreshSession()).resolves.toBe('unreachable');
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('r1');
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBe('a1');
  });

  it('calls that find the token expired together share one refresh', async () => {
    signedIn(-10);
    const service = useService({
      'POST /api/v1/auth/refresh': (sent) =>
        (sent.body as { refresh_token: string }).refresh_token === 'r1'
          ? refreshed()
          : jsonReply(401, { error: 'reused' }),
      'GET /api/v1/me': () => jsonReply(200, { id: 'u' }),
      'GET /api/v1/workspaces': () => jsonReply(200, []),
      'GET /api/v1/favorites': () => jsonReply(200, []),
    });
    const client = new ServerApiClient(BASE);
    await Promise.all([client.me(), client.listWorkspaces(), client.listFavorites()]);
    expect(service.sent.filter((s) => s.path === '/api/v1/auth/refresh')).toHaveLength(1);
    expect(
      service.sent
        .filter((s) => s.path !== '/api/v1/auth/refresh')
        .every((s) => s.headers.Authorization === 'Bearer a2'),
    ).toBe(true);
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('r2');
  });

  it('a refusal of a token that was rotated meanwhile does not sign out', async () => {
    signedIn(-10);
    const signIn = vi.fn();
    const off = onSignInRequired(signIn);
    useService({
      'POST /api/v1/auth/refresh': () => {
        // another window refreshed while this request was under way
        saveTokens({ access_token: 'a9', refresh_token: 'r9', expires_in: 900 });
        return jsonReply(401, { error: 'reused' });
      },
    });
    await expect(new ServerApiClient(BASE).tryRefresh()).resolves.toBe(true);
    off();
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('r9');
    expect(signIn).not.toHaveBeenCalled();
  });

  it('no refresh token: no refresh request', async () => {
    const service = useService({ 'GET /api/v1/me': () => jsonReply(401, { error: 'unauthorized' }) });
    await expect(new ServerApiClient(BASE).me()).rejects.toThrow('unauthorized');
    expect(service.sent.map((s) => s.path)).toEqual(['/api/v1/me']);
  });
});

describe('uploadFile', () => {
  it('sends one form field with only the Authorization header and makes the URL absolute', async () => {
    signedIn();
    const service = useService({
      'POST /api/v1/workspaces/w/files': () =>
        jsonReply(201, {
          id: 'f1',
          filename: 'a.txt',
          content_type: 'text/plain',
          size_bytes: 3,
          url: '/files/f1',
          created_at: '',
        }),
    });
    const record = await new ServerApiClient(BASE).uploadFile('w', new File(['abc'], 'a.txt', { type: 'text/plain' }));
    expect(record.url).toBe(`${BASE}/files/f1`);
    expect(service.sent[0].headers).toEqual({ Authorization: 'Bearer a1' });
    expect((service.sent[0].body as FormData).get('file')).toBeInstanceOf(File);
  });

  it.each([
    [413, { error: 'File too large' }, 'File too large'],
    [500, undefined, 'upload failed'],
  ])('failure %i rejects with %s', async (status, body, message) => {
    useService({
      'POST /api/v1/workspaces/w/files': () => (body ? jsonReply(status, body) : new Response('<p>', { status })),
    });
    await expect(new ServerApiClient(BASE).uploadFile('w', new File(['x'], 'x.bin'))).rejects.toThrow(message);
  });
});

describe('getInvitation', () => {
  it.each([
    [() => jsonReply(404, { error: 'Invitation expired' }), 'Invitation expired'],
    [() => jsonReply(404, {}), 'Invitation not found'],
    [() => new Response('<html>', { status: 404 }), 'not found'],
  ])('failure %#', async (reply, message) => {
    const service = useService({ 'GET /api/v1/invitations/t': reply });
    await expect(new ServerApiClient(BASE).getInvitation('t')).rejects.toThrow(message);
    expect(service.sent[0].headers.Authorization).toBeUndefined();
  });
});

describe('exportMyData', () => {
  it.each([
    ['attachment; filename="mine.json"', 'mine.json'],
    [null, `ombry-data-export-${new Date().toISOString().slice(0, 10)}.json`],
  ])('saves the reply under the name from %s', async (disposition, name) => {
    signedIn();
    const headers: Record<string, string> = disposition ? { 'Content-Disposition': disposition } : {};
    const service = useService({
      'GET /api/v1/me/export': () => new Response('{"pages":[]}', { status: 200, headers }),
    });
    // jsdom has no object URLs
    const urls = URL as unknown as Record<string, unknown>;
    urls.createObjectURL = () => 'blob:x';
    urls.revokeObjectURL = () => {};
    const clicked: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    await new ServerApiClient(BASE).exportMyData();
    click.mockRestore();
    delete urls.createObjectURL;
    delete urls.revokeObjectURL;
    expect(clicked).toEqual([name]);
    expect(service.sent[0].headers).toEqual({ Authorization: 'Bearer a1' });
  });

  it('rejects with the error text, else "export failed"', async () => {
    useService({ 'GET /api/v1/me/export': () => new Response('oops', { status: 500 }) });
    await expect(new ServerApiClient(BASE).exportMyData()).rejects.toThrow('export failed');
  });
});

describe('refresh outcomes', () => {
  const refreshed = () => jsonReply(200, { access_token: 'a2', refresh_token: 'r2', expires_in: 900, user: {} });

  it.each([
    [400, 'refused'],
    [401, 'refused'],
    [403, 'refused'],
    [404, 'unreachable'],
    [408, 'unreachable'],
    [429, 'unreachable'],
    [500, 'unreachable'],
    [503, 'unreachable'],
  ] as const)('a refresh answered %i is %s', async (status, outcome) => {
    signedIn(-10);
    useService({ 'POST /api/v1/auth/refresh': () => jsonReply(status, { error: 'no' }) });
    await expect(new ServerApiClient(BASE).refreshSession()).resolves.toBe(outcome);
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe(outcome === 'refused' ? null : 'r1');
  });

  it("a proxy's page refusing the refresh is not the service's refusal", async () => {
    signedIn(-10);
    useService({ 'POST /api/v1/auth/refresh': () => new Response('<html>denied</html>', { status: 403 }) });
    await expect(new ServerApiClient(BASE).refreshSession()).resolves.toBe('unreachable');
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('r1');
  });

  it('a refresh that hangs times out and keeps the tokens', async () => {
    vi.useFakeTimers();
    signedIn(-10);
    vi.stubGlobal(
      'fetch',
      (_url: string, init: RequestInit) =>
        new Promise((_resolve, reject) =>
          init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
        ),
    );
    const outcome = new ServerApiClient(BASE).refreshSession();
    await vi.advanceTimersByTimeAsync(15_000);
    await expect(outcome).resolves.toBe('unreachable');
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('r1');
    vi.useRealTimers();
  });

  it.each([
    ['a sign-out', () => localStorage.clear(), null],
    ['a sign-in as someone else', () => saveTokens({ access_token: 'b1', refresh_token: 'rb', expires_in: 900 }), 'rb'],
  ])('%s while the refresh is under way stands', async (_name, meanwhile, kept) => {
    signedIn(-10);
    let answer!: () => void;
    useService({
      'POST /api/v1/auth/refresh': () => new Promise<Response>((resolve) => (answer = () => resolve(refreshed()))),
    });
    const outcome = new ServerApiClient(BASE).refreshSession();
    await vi.waitFor(() => expect(answer).toBeDefined());
    meanwhile();
    answer();
    await outcome;
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe(kept);
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).not.toBe('a2');
  });

  it('a late refusal after a sign-in as someone else does not sign that one out', async () => {
    signedIn(-10);
    let answer!: () => void;
    useService({
      'POST /api/v1/auth/refresh': () =>
        new Promise<Response>((resolve) => (answer = () => resolve(jsonReply(401, {})))),
    });
    const outcome = new ServerApiClient(BASE).refreshSession();
    await vi.waitFor(() => expect(answer).toBeDefined());
    saveTokens({ access_token: 'b1', refresh_token: 'rb', expires_in: 900 });
    answer();
    await outcome;
    expect(localStorage.getItem(REFRESH_TOKEN_KEY)).toBe('rb');
  });

  it('an upload with an expired token refreshes first', async () => {
    signedIn(-10);
    const service = useService({
      'POST /api/v1/auth/refresh': refreshed,
      'POST /api/v1/workspaces/w/files': (sent) =>
        sent.headers.Authorization === 'Bearer a2'
          ? jsonReply(201, {
              id: 'f',
              filename: 'a',
              content_type: 'text/plain',
              size_bytes: 1,
              url: '/f',
              created_at: '',
            })
          : jsonReply(401, { error: 'expired' }),
    });
    await expect(new ServerApiClient(BASE).uploadFile('w', new File(['a'], 'a'))).resolves.toMatchObject({ id: 'f' });
    expect(service.sent.map((s) => s.path)).toEqual(['/api/v1/auth/refresh', '/api/v1/workspaces/w/files']);
  });
});
