// The collaboration connection and the reachability check, with a real socket service on
// 127.0.0.1 and the real connectivity monitor, whose native check answers as the service's health
// endpoint would.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { HocuspocusProviderWebsocket, WebSocketStatus } from '@hocuspocus/provider';
import { setBridge } from '../native/bridge';
import { createConnectivityMonitor, type ConnectivityMonitor } from '../offline/connectivityMonitor';
import { startSocketService, WebSocketPolyfill } from './testing/collabHarness.mjs';
import { RECONNECT_SPREAD_MS, retryWhenReachable } from './collabReachability';

const HELLO = new Uint8Array([1, 65]);
const BASE_URL = 'http://service.test';

async function until(what: string, condition: () => boolean, limitMs = 5000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 5));
  }
}
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('the collaboration connection while the service is unreachable', () => {
  let service: Awaited<ReturnType<typeof startSocketService>> | null;
  let port: number;
  // What the health endpoint answers; the service's socket can outlive it.
  let healthy: boolean;
  let monitor: ConnectivityMonitor;
  let attempts: number;
  const stops: (() => void)[] = [];
  const sockets: HocuspocusProviderWebsocket[] = [];

  class CountedSocket extends WebSocketPolyfill {
    constructor(...args: ConstructorParameters<typeof WebSocketPolyfill>) {
      super(...args);
      ++attempts;
    }
  }

  beforeEach(async () => {
    attempts = 0;
    service = await startSocketService(HELLO);
    port = service.port;
    healthy = true;
    setBridge({
      invoke: async (name) => {
        if (name !== 'check_server_reachable') throw new Error(`unexpected command ${name}`);
        return healthy;
      },
      listen: () => () => {},
      emit: () => {},
    });
    monitor = createConnectivityMonitor();
  });

  afterEach(async () => {
    stops.splice(0).forEach((stop) => stop());
    sockets.splice(0).forEach((socket) => socket.destroy());
    await service?.stop();
    setBridge(null);
  });

  const goAway = async () => {
    healthy = false;
    await service?.stop();
    service = null;
  };
  const comeBack = async () => {
    service = await startSocketService(HELLO, port);
    healthy = true;
  };
  // A short backoff, so that a retry the hold missed shows within the test's pauses.
  const open = (follow: boolean, random = () => 0) => {
    const socket = new HocuspocusProviderWebsocket({
      url: `ws://127.0.0.1:${port}`,
      WebSocketPolyfill: CountedSocket,
      delay: 50,
      minDelay: 50,
      maxDelay: 100,
    });
    sockets.push(socket);
    if (follow) stops.push(retryWhenReachable(socket, monitor, random));
    return socket;
  };

  it.each([
    ['following the check, the failed first attempt is the only one', true, (n: number) => n === 1],
    ['on its own, the socket keeps retrying', false, (n: number) => n >= 4],
  ])('%s', async (_, follow, expected) => {
    await goAway();
    await monitor.check(BASE_URL);
    expect(monitor.isOnline()).toBe(false);
    const socket = open(follow);
    await until('the first attempt to fail', () => attempts >= 1 && socket.webSocket === null);
    await pause(600);
    expect(attempts, `${attempts} attempts`).toSatisfy(expected);
  });

  it('connects at once when the check says reachable again, not before', async () => {
    await goAway();
    await monitor.check(BASE_URL);
    const socket = open(true);
    await until('the first attempt to fail', () => attempts >= 1 && socket.webSocket === null);
    await comeBack();
    await pause(300);
    expect(attempts).toBe(1);
    const checked = Date.now();
    await monitor.check(BASE_URL);
    await until('the connection', () => socket.status === WebSocketStatus.Connected && service!.peers.length === 1);
    expect(Date.now() - checked).toBeLessThan(500);
  });

  it('spreads the reconnection over the spread, and leaves it when the service goes again meanwhile', async () => {
    await goAway();
    await monitor.check(BASE_URL);
    const socket = open(true, () => 0.5);
    await until('the first attempt to fail', () => attempts >= 1 && socket.webSocket === null);
    await comeBack();
    const checked = Date.now();
    await monitor.check(BASE_URL);
    await until('the connection', () => socket.status === WebSocketStatus.Connected);
    expect(Date.now() - checked).toBeGreaterThanOrEqual(RECONNECT_SPREAD_MS / 2 - 20);

    // Reachable, then unreachable again before the spread has passed: nothing is attempted.
    const other = open(true, () => 0.5);
    await until('the second connection', () => other.status === WebSocketStatus.Connected);
    await goAway();
    await monitor.check(BASE_URL);
    await until('the drops', () => other.webSocket === null && socket.webSocket === null);
    const before = attempts;
    await comeBack();
    await monitor.check(BASE_URL);
    healthy = false;
    await monitor.check(BASE_URL);
    await pause(RECONNECT_SPREAD_MS);
    expect(attempts).toBe(before);
  });

  it('keeps a live connection when the check says unreachable; once it drops, waits for reachable', async () => {
    await monitor.check(BASE_URL);
    const socket = open(true);
    await until('the connection', () => socket.status === WebSocketStatus.Connected);
    healthy = false;
    await monitor.check(BASE_URL);
    await pause(200);
    expect(socket.status).toBe(WebSocketStatus.Connected);
    expect(service!.peers).toHaveLength(1);

    await goAway();
    await until('the drop', () => socket.status !== WebSocketStatus.Connected);
    await pause(600);
    expect(attempts).toBe(1);
    await comeBack();
    await monitor.check(BASE_URL);
    await until('the new connection', () => socket.status === WebSocketStatus.Connected && service!.peers.length === 1);
  });

  it('never starts a socket that its owner disconnected', async () => {
    await goAway();
    await monitor.check(BASE_URL);
    const socket = open(true);
    await until('the first attempt to fail', () => attempts >= 1 && socket.webSocket === null);
    await comeBack();
    await monitor.check(BASE_URL);
    await until('the connection', () => socket.status === WebSocketStatus.Connected);
    socket.disconnect();
    await until('the close', () => socket.webSocket === null);
    healthy = false;
    await monitor.check(BASE_URL);
    healthy = true;
    await monitor.check(BASE_URL);
    await pause(300);
    expect(attempts).toBe(2);
  });
});
