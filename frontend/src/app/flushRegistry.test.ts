import { afterEach, describe, expect, it, vi } from 'vitest';
import { setBridge, type NativeBridge } from '../native/bridge';
import {
  answerCloseRequests,
  CLOSE_REQUESTED_EVENT,
  flushAll,
  flushOnLeave,
  READY_TO_CLOSE_COMMAND,
  registerFlush,
} from './flushRegistry';

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

function recordingBridge(calls: string[]): NativeBridge & { fire(event: string): void } {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  return {
    invoke: async (name) => {
      calls.push(name);
      return null;
    },
    listen: (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
    emit: () => {},
    fire: (event) => handlers.get(event)?.forEach((h) => h(null)),
  };
}

describe('flush registry', () => {
  const cleanups: Array<() => void> = [];
  afterEach(() => {
    cleanups.splice(0).forEach((undo) => undo());
    setBridge(null);
    vi.restoreAllMocks();
  });

  it.each([
    ['the page hides', () => window.dispatchEvent(new Event('pagehide'))],
    ['the page unloads', () => window.dispatchEvent(new Event('beforeunload'))],
    ['the window closes', () => void flushAll()],
  ])('a flush on leaving runs when %s, and no longer once stopped', async (_, leave) => {
    const flush = vi.fn(() => Promise.resolve());
    const stop = flushOnLeave(flush);
    leave();
    await settle();
    expect(flush).toHaveBeenCalledTimes(1);
    stop();
    leave();
    await settle();
    expect(flush).toHaveBeenCalledTimes(1);
  });

  it('waits for every flush, also past one that fails or throws at once', async () => {
    const slow = deferred();
    const ran: string[] = [];
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    cleanups.push(
      registerFlush(async () => {
        await slow.promise;
        ran.push('slow');
      }),
      registerFlush(() => Promise.reject(new Error('refused'))),
      registerFlush(() => {
        throw new Error('thrown');
      }),
    );
    let done = false;
    const all = flushAll().then(() => (done = true));
    await settle();
    expect(done).toBe(false);
    slow.resolve();
    await all;
    expect(ran).toEqual(['slow']);
    expect(console.warn).toHaveBeenCalledTimes(2);
  });

  it('forgets a flush once unregistered, and counts a function registered twice twice', async () => {
    const flush = vi.fn(async () => {});
    const first = registerFlush(flush);
    cleanups.push(registerFlush(flush));
    await flushAll();
    expect(flush).toHaveBeenCalledTimes(2);
    first();
    await flushAll();
    expect(flush).toHaveBeenCalledTimes(3);
  });

  it('answers a close request only after the pending saves are out', async () => {
    const calls: string[] = [];
    const bridge = recordingBridge(calls);
    setBridge(bridge);
    cleanups.push(answerCloseRequests());
    const save = deferred();
    cleanups.push(registerFlush(() => save.promise.then(() => void calls.push('saved'))));

    bridge.fire(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(calls).toEqual([]);
    save.resolve();
    await settle();
    expect(calls).toEqual(['saved', READY_TO_CLOSE_COMMAND]);
  });

  it('answers at once when nothing is registered', async () => {
    const calls: string[] = [];
    const bridge = recordingBridge(calls);
    setBridge(bridge);
    cleanups.push(answerCloseRequests());
    bridge.fire(CLOSE_REQUESTED_EVENT);
    await settle();
    expect(calls).toEqual([READY_TO_CLOSE_COMMAND]);
  });
});
