import { describe, expect, it, vi } from 'vitest';
import { leaveDevice } from './localData';

describe('leaving the device', () => {
  it.each([
    // pending before replay, after replay, user's answer → leaves, asked, discarded
    [0, 0, false, true, false],
    [3, 0, false, true, false],
    [3, 2, true, true, true],
    [3, 2, false, false, true],
  ])(
    'queued %i, after sending %i, confirms %s → leaves %s (asked %s)',
    async (before, after, answer, leaves, asked) => {
      const counts = [before, after];
      const confirmLoss = vi.fn(async () => answer);
      const discard = vi.fn(async () => undefined);
      const replay = vi.fn(async () => undefined);
      const left = await leaveDevice({
        flushPending: async () => undefined,
        pendingCount: async () => counts.shift() ?? after,
        replay,
        confirmLoss,
        discard,
      });
      expect(left).toBe(leaves);
      expect(confirmLoss).toHaveBeenCalledTimes(asked ? 1 : 0);
      if (asked) expect(confirmLoss).toHaveBeenCalledWith(after);
      expect(discard).toHaveBeenCalledTimes(leaves ? 1 : 0);
      expect(replay).toHaveBeenCalledTimes(before > 0 ? 1 : 0);
    },
  );

  it('asks when sending fails outright, and keeps everything on no', async () => {
    const discard = vi.fn(async () => undefined);
    const left = await leaveDevice({
      flushPending: async () => undefined,
      pendingCount: async () => 1,
      replay: async () => Promise.reject(new Error('offline')),
      confirmLoss: async () => false,
      discard,
    });
    expect(left).toBe(false);
    expect(discard).not.toHaveBeenCalled();
  });

  it('counts the saves that the open screens still held back', async () => {
    let queued = 0;
    const confirmLoss = vi.fn(async () => true);
    await leaveDevice({
      flushPending: async () => {
        queued += 1;
      },
      pendingCount: async () => queued,
      replay: async () => undefined,
      confirmLoss,
      discard: async () => undefined,
    });
    expect(confirmLoss).toHaveBeenCalledWith(1);
  });
});
