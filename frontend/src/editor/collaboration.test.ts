import { describe, expect, it, vi } from 'vitest';

const calls: string[] = [];
const awarenessHandlers = new Set<() => void>();
const live: { synced?: () => void; loadLocalCopy?: () => void } = {};

vi.mock('@hocuspocus/provider', () => ({
  WebSocketStatus: { Connecting: 'connecting', Connected: 'connected', Disconnected: 'disconnected' },
  HocuspocusProviderWebsocket: class {
    intervals = { connectionChecker: null };
    configuration = { messageReconnectTimeout: 30_000 };
    constructor(options: { url: string }) {
      calls.push(`socket ${options.url}`);
    }
    on() {}
    off() {}
    destroy() {
      calls.push('socket destroyed');
    }
  },
  HocuspocusProvider: class {
    isSynced = false;
    options: Record<string, unknown>;
    awareness = {
      clientID: 1,
      getStates: () => new Map(),
      on: (_e: string, h: () => void) => awarenessHandlers.add(h),
      off: (_e: string, h: () => void) => {
        calls.push('awareness off');
        awarenessHandlers.delete(h);
      },
    };
    private syncedHandlers = new Set<(e: { state: boolean }) => void>();
    constructor(options: Record<string, unknown>) {
      this.options = options;
      calls.push(`provider ${String(options.name)}`);
      live.synced = () => {
        this.isSynced = true;
        this.syncedHandlers.forEach((h) => h({ state: true }));
      };
    }
    on(_e: string, h: (e: { state: boolean }) => void) {
      this.syncedHandlers.add(h);
    }
    off(_e: string, h: (e: { state: boolean }) => void) {
      this.syncedHandlers.delete(h);
    }
    destroy() {
      calls.push(`provider destroyed (cursors: ${JSON.stringify(window.__collabAwarenessPositions)})`);
    }
  },
}));

vi.mock('y-indexeddb', () => ({
  IndexeddbPersistence: class {
    whenSynced: Promise<void>;
    constructor(name: string) {
      calls.push(`persistence ${name}`);
      this.whenSynced = new Promise((resolve) => (live.loadLocalCopy = resolve));
    }
    destroy() {
      calls.push('persistence destroyed');
      return Promise.resolve();
    }
  },
}));

const { startCollaboration, collaboratorCursors } = await import('./collaboration');

describe('collaboration session', () => {
  it('opens the page copy and the connection, and tears down in order', () => {
    window.__collabAwarenessPositions = [{ anchor: 1, head: 1, name: 'x', color: '#888' }];
    const session = startCollaboration({
      pageId: 'p1',
      url: 'ws://x',
      token: () => 't',
      recordPageAccess: (id) => calls.push(`access ${id}`),
    });
    const docDestroy = vi.spyOn(session.doc, 'destroy').mockImplementation(() => void calls.push('doc destroyed'));
    expect(calls).toEqual(['persistence ombry-page-p1', 'access p1', 'socket ws://x', 'provider p1']);
    calls.length = 0;
    session.destroy();
    // The connection goes with the page: left open, it would go on retrying for a closed page.
    expect(calls).toEqual([
      'awareness off',
      'provider destroyed (cursors: [])',
      'socket destroyed',
      'persistence destroyed',
      'doc destroyed',
    ]);
    docDestroy.mockRestore();
  });

  it('settles when the service has synced and the local copy has loaded, or when the wait runs out', async () => {
    vi.useFakeTimers();
    try {
      const settled = vi.fn();
      const session = startCollaboration({ pageId: 'p2', url: 'ws://x', token: () => 't' });
      session.whenSettled(2000, settled);
      live.synced!();
      await vi.advanceTimersByTimeAsync(10);
      // Seeding now would put the seed beside a local copy that is still loading.
      expect(settled).not.toHaveBeenCalled();
      live.loadLocalCopy!();
      await vi.advanceTimersByTimeAsync(0);
      expect(settled).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(3000);
      expect(settled).toHaveBeenCalledTimes(1);
      session.destroy();

      const late = vi.fn();
      const offline = startCollaboration({ pageId: 'p3', url: 'ws://x', token: () => 't' });
      offline.whenSettled(2000, late);
      await vi.advanceTimersByTimeAsync(1999);
      expect(late).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      expect(late).toHaveBeenCalledTimes(1);
      const cancelled = vi.fn();
      offline.whenSettled(2000, cancelled)();
      live.loadLocalCopy!();
      live.synced!();
      await vi.advanceTimersByTimeAsync(3000);
      expect(cancelled).not.toHaveBeenCalled();
      offline.destroy();
    } finally {
      vi.useRealTimers();
    }
  });

  it("tells the editor of awareness changes only when the others' cursors change", () => {
    const session = startCollaboration({ pageId: 'p-cursors', url: 'ws://x', token: () => 't' });
    const heard = vi.fn();
    window.addEventListener('collab-awareness-change', heard);
    try {
      window.__collabAwarenessPositions = [{ anchor: 4, head: 4, name: 'Eve', color: '#888' }];
      awarenessHandlers.forEach((h) => h());
      expect(heard).toHaveBeenCalledTimes(1);
      expect(window.__collabAwarenessPositions).toEqual([]);
      // The local user typing on: the others' cursors stay as they were.
      awarenessHandlers.forEach((h) => h());
      awarenessHandlers.forEach((h) => h());
      expect(heard).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('collab-awareness-change', heard);
      session.destroy();
    }
  });

  it('keeps only other collaborators with a user and both cursor ends, names and colours checked', () => {
    const states = new Map<number, Record<string, unknown>>([
      [1, { user: { name: 'me', color: '#f87171' }, cursor: { anchor: 'a', head: 'b' } }],
      [2, { user: { name: '<b>Eve</b>', color: 'javascript:alert(1)' }, cursor: { anchor: 'a', head: 'b' } }],
      [3, { user: {}, cursor: { anchor: 'a', head: 'b' } }],
      [4, { user: { name: 'half' }, cursor: { anchor: 'a', head: null } }],
      [5, { cursor: { anchor: 'a', head: 'b' } }],
    ]);
    const positions: Record<string, number> = { a: 3, b: 7 };
    expect(collaboratorCursors(states, 1, (r) => positions[r as string] ?? null)).toEqual([
      { anchor: 3, head: 7, name: '<b>Eve</b>', color: '#888' },
      { anchor: 3, head: 7, name: 'Unknown', color: '#888' },
    ]);
  });
});
