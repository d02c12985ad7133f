// The collaboration's time-outs at their deadlines: the same outcomes as the libraries' interval
// checks, with no timer running while nothing can fall due.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HocuspocusProviderWebsocket, WebSocketStatus } from '@hocuspocus/provider';
import { Awareness, applyAwarenessUpdate, encodeAwarenessUpdate } from 'y-protocols/awareness';
import * as Y from 'yjs';
import { startSocketService, WebSocketPolyfill } from './testing/collabHarness.mjs';
import { closeQuietConnection, DeadlineAwareness, nextAwarenessDeadline } from './collabDeadlines';

/** A message the socket reads as one for a document nobody has here: it only counts as heard. */
const HEARTBEAT = new Uint8Array([1, 65]);

async function until(what: string, condition: () => boolean, limitMs = 5000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}

describe('a connection that has gone quiet', () => {
  let service: Awaited<ReturnType<typeof startSocketService>>;
  const sockets: HocuspocusProviderWebsocket[] = [];

  beforeEach(async () => {
    service = await startSocketService(HEARTBEAT);
  });

  afterEach(async () => {
    sockets.splice(0).forEach((s) => s.destroy());
    await service.stop();
  });

  const open = (limitMs: number) => {
    const socket = new HocuspocusProviderWebsocket({
      url: service.url,
      WebSocketPolyfill,
      messageReconnectTimeout: limitMs,
    });
    sockets.push(socket);
    const stop = closeQuietConnection(socket);
    return { socket, stop };
  };

  it.each([
    ['a service that says nothing after its first message', [] as number[], 600],
    ['a service that speaks at 300 and 700 ms', [300, 700], 1300],
  ])('is closed once its limit has passed since the last message: %s', async (_, sends, closedAfterMs) => {
    const { socket } = open(600);
    await until('the connection', () => socket.status === WebSocketStatus.Connected && service.peers.length === 1);
    const since = Date.now();
    for (const at of sends) setTimeout(() => service.peers[0].send(HEARTBEAT), at);
    let closedAt = 0;
    service.peers[0].once('close', () => (closedAt = Date.now() - since));
    await until('the close', () => closedAt > 0, 4000);
    expect(closedAt).toBeGreaterThanOrEqual(closedAfterMs - 20);
    expect(closedAt).toBeLessThan(closedAfterMs + 250);
    // The socket reconnects, as after any close, and the watch follows the new connection.
    await until('the new connection', () => service.peers.length === 2 && socket.status === WebSocketStatus.Connected);
  });

  it('runs no repeating check, and none at all while the connection is down', async () => {
    const { socket, stop } = open(30_000);
    expect(socket.intervals.connectionChecker).toBeNull();
    await until('the connection', () => socket.status === WebSocketStatus.Connected);
    const watched = vi.spyOn(socket, 'checkConnection');
    // The service goes away: the socket keeps retrying, the quiet check has nothing to watch.
    await service.stop();
    await until('the drop', () => socket.status !== WebSocketStatus.Connected);
    await new Promise((r) => setTimeout(r, 100));
    expect(watched).not.toHaveBeenCalled();
    stop();
  });
});

describe('a close that is never answered', () => {
  // Some engines never report the end of a socket closed on a silent peer: the socket's own check
  // tries twice more, 1/10 of the limit apart, and then ends the connection itself.
  class SilentSocket extends EventTarget {
    static made: SilentSocket[] = [];
    readyState = 1;
    binaryType = 'arraybuffer';
    closes: number[] = [];
    constructor(readonly url: string) {
      super();
      SilentSocket.made.push(this);
      setTimeout(() => this.dispatchEvent(new MessageEvent('message', { data: HEARTBEAT.buffer })), 0);
    }
    send() {}
    close() {
      this.closes.push(Date.now());
    }
  }

  it('is tried again at the check cadence, then ended by the socket', async () => {
    const socket = new HocuspocusProviderWebsocket({
      url: 'ws://silent.invalid',
      WebSocketPolyfill: SilentSocket as unknown as typeof WebSocket,
      messageReconnectTimeout: 500,
    });
    const stop = closeQuietConnection(socket);
    let endedAt = 0;
    socket.on('disconnect', () => (endedAt ||= Date.now()));
    await until('the connection', () => socket.status === WebSocketStatus.Connected);
    const heardAt = socket.lastMessageReceived;
    await until('the end', () => endedAt > 0, 3000);
    const [first] = SilentSocket.made;
    // Two tries, then the socket's own end, which closes it once more on the way.
    expect(first.closes).toHaveLength(3);
    const after = [...first.closes.slice(0, 2), endedAt].map((at) => at - heardAt);
    expect(after[0]).toBeGreaterThan(500);
    expect(after[1] - after[0]).toBeGreaterThanOrEqual(49);
    expect(after[2] - after[1]).toBeGreaterThanOrEqual(49);
    expect(after[2]).toBeLessThan(500 + 2 * 50 + 300);
    stop();
    socket.destroy();
  });
});

describe('awareness at its deadlines', () => {
  // The protocol's limit scaled down, for a test in real time; the peers run the same rules.
  const OUTDATED = 400;
  const made: Awareness[] = [];
  afterEach(() => made.splice(0).forEach((a) => a.destroy()));
  const deadline = () => {
    const awareness = new DeadlineAwareness(new Y.Doc(), OUTDATED);
    made.push(awareness);
    return awareness;
  };
  /** A peer whose updates stop: the library's class without its checks. */
  const silent = () => {
    const awareness = new Awareness(new Y.Doc());
    clearInterval(awareness._checkInterval);
    made.push(awareness);
    return awareness;
  };
  /** Sends every update of `from` to `to`, as the connection does. */
  const relay = (from: Awareness, to: Awareness) =>
    from.on('update', ({ added, updated, removed }: Record<string, number[]>) =>
      applyAwarenessUpdate(to, encodeAwarenessUpdate(from, [...added, ...updated, ...removed]), 'wire'),
    );
  const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

  it('drops a peer that goes silent at the limit, and keeps one that renews its state', async () => {
    const ours = deadline();
    const [gone, staying] = [silent(), deadline()];
    let droppedAt = 0;
    ours.on('change', ({ removed }: { removed: number[] }) => {
      if (removed.includes(gone.clientID)) droppedAt = Date.now() - since;
    });
    const since = Date.now();
    for (const peer of [gone, staying]) {
      relay(peer, ours);
      peer.setLocalState({ user: { name: 'Grace' } });
    }
    await until('the silent peer dropped', () => droppedAt > 0, 3000);
    expect(droppedAt).toBeGreaterThanOrEqual(OUTDATED);
    expect(droppedAt).toBeLessThan(OUTDATED + 300);
    await sleep(3 * OUTDATED);
    expect([...ours.getStates().keys()].sort()).toEqual([ours.clientID, staying.clientID].sort());
  });

  it('renews its own state each time half the limit has passed since it last changed', async () => {
    const ours = deadline();
    ours.setLocalState({ user: { name: 'Ada' } });
    const changedAt = ours.meta.get(ours.clientID)!.lastUpdated;
    const renewals: number[] = [];
    ours.on('update', () => renewals.push(Date.now() - changedAt));
    await until('three renewals', () => renewals.length === 3, 3000);
    renewals.forEach((at, i) => {
      expect(at).toBeGreaterThanOrEqual((i + 1) * (OUTDATED / 2));
      expect(at - (i ? renewals[i - 1] : 0)).toBeGreaterThanOrEqual(OUTDATED / 2);
    });
  });

  it('keeps one timer for the next deadline, and none once nothing can fall due', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    try {
      const ours = new DeadlineAwareness(new Y.Doc(), OUTDATED);
      const peer = silent();
      relay(peer, ours);
      peer.setLocalState({ user: { name: 'Grace' } });
      expect(vi.getTimerCount()).toBe(1);
      // Typing moves the cursor at every key: each moves a deadline later, none arms a timer.
      for (let i = 0; i < 50; ++i) ours.setLocalStateField('cursor', { anchor: i, head: i });
      expect(vi.getTimerCount()).toBe(1);
      expect(nextAwarenessDeadline(ours, OUTDATED)).toBe(ours.meta.get(ours.clientID)!.lastUpdated + OUTDATED / 2);
      // Without a local state (the page hidden) only the peer's time-out is left.
      ours.setLocalState(null);
      expect(nextAwarenessDeadline(ours, OUTDATED)).toBe(ours.meta.get(peer.clientID)!.lastUpdated + OUTDATED);
      ours.getStates().delete(peer.clientID);
      expect(nextAwarenessDeadline(ours, OUTDATED)).toBeNull();
      ours.setLocalState({ user: { name: 'Ada' } });
      expect(vi.getTimerCount()).toBe(1);
      ours.destroy();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});
