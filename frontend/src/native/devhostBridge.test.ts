// The devhost transport of the bridge: chosen on pages the devhost marks, commands over HTTP,
// events from server-sent events, local files under /__local/.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

class FakeEventSource {
  static last: FakeEventSource | null = null;
  onmessage: ((message: MessageEvent<string>) => void) | null = null;
  constructor(readonly url: string) {
    FakeEventSource.last = this;
  }
  send(data: string) {
    this.onmessage?.({ data } as MessageEvent<string>);
  }
}

async function loadBridge() {
  vi.resetModules();
  return import('./bridge');
}

describe('devhost bridge', () => {
  let posted: { url: string; body: unknown }[];

  beforeEach(() => {
    document.head.innerHTML = '<meta name="ombry-bridge" content="devhost">';
    posted = [];
    FakeEventSource.last = null;
    vi.stubGlobal('EventSource', FakeEventSource);
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body)) as { name: string };
      posted.push({ url, body });
      const reply = body.name === 'get_sync_queue_count' ? { ok: 2 } : { error: `Command ${body.name} not found` };
      return { json: async () => reply } as Response;
    });
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    document.head.innerHTML = '';
  });

  it('sends commands to /__bridge/invoke and keeps the native rejection message', async () => {
    const bridge = await loadBridge();
    expect(bridge.isDesktop()).toBe(true);
    await expect(bridge.invoke<number>('get_sync_queue_count')).resolves.toBe(2);
    await expect(bridge.invoke('nope', { a: 1 })).rejects.toThrow('Command nope not found');
    expect(posted).toEqual([
      { url: '/__bridge/invoke', body: { name: 'get_sync_queue_count', args: {} } },
      { url: '/__bridge/invoke', body: { name: 'nope', args: { a: 1 } } },
    ]);
  });

  it('delivers server-sent events by name until unlistened, and skips malformed ones', async () => {
    const bridge = await loadBridge();
    const seen: unknown[] = [];
    const unlisten = bridge.listen('sync-status', (payload) => seen.push(payload));
    const source = FakeEventSource.last!;
    expect(source.url).toBe('/__bridge/events');
    source.send('{"event":"sync-status","payload":{"status":"offline","pending":1}}');
    source.send('{"event":"other","payload":1}');
    source.send('not json');
    unlisten();
    source.send('{"event":"sync-status","payload":{"status":"synced","pending":0}}');
    expect(seen).toEqual([{ status: 'offline', pending: 1 }]);
  });

  it('gives local files under /__local/ on devhost pages only', async () => {
    const bridge = await loadBridge();
    expect(bridge.localFileUrl('a b')).toBe(`${window.location.origin}/__local/a%20b`);
    document.head.innerHTML = '';
    expect(bridge.localFileUrl('a b')).toBe('ombry-local://localhost/a%20b');
  });
});
