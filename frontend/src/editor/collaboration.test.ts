import { describe, expect, it, vi } from 'vitest';

const calls: string[] = [];
const awarenessHandlers = new Set<() => void>();

vi.mock('@hocuspocus/provider', () => ({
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
    constructor(options: Record<string, unknown>) {
      this.options = options;
      calls.push(`provider ${String(options.name)}`);
    }
    on() {}
    off() {}
    destroy() {
      calls.push(`provider destroyed (cursors: ${JSON.stringify(window.__collabAwarenessPositions)})`);
    }
  },
}));

vi.mock('y-indexeddb', () => ({
  IndexeddbPersistence: class {
    constructor(name: string) {
      calls.push(`persistence ${name}`);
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
    const session = startCollaboration({ pageId: 'p1', url: 'ws://x', token: () => 't', recordPageAccess: (id) => calls.push(`access ${id}`) });
    const docDestroy = vi.spyOn(session.doc, 'destroy').mockImplementation(() => void calls.push('doc destroyed'));
    expect(calls).toEqual(['persistence ombry-page-p1', 'access p1', 'provider p1']);
    calls.length = 0;
    session.destroy();
    expect(calls).toEqual(['awareness off', 'provider destroyed (cursors: [])', 'persistence destroyed', 'doc destroyed']);
    docDestroy.mockRestore();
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
