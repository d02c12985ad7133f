import { afterEach, describe, expect, it, vi } from 'vitest';
import { createTicks, EARLY_WAKE_MS, type TickClock } from './sharedTicks';

/**
 * A wall clock and the timers of a page: timers run on their own steady time, the wall clock can be
 * set (`jump`), and `setLate` makes each wake come that much after (or before) its time.
 */
function manualClock(start = 0) {
  let steady = 0;
  let wallOffset = start;
  let lateBy = 0;
  const timers = new Map<number, { at: number; run: () => void }>();
  let nextId = 1;
  let wakes = 0;
  const clock: TickClock = {
    now: () => steady + wallOffset,
    setTimeout: (run, ms) => {
      const id = nextId++;
      timers.set(id, { at: steady + ms, run });
      return id;
    },
    clearTimeout: (id) => void timers.delete(id as number),
  };
  const advance = (ms: number) => {
    const until = steady + ms;
    for (let guard = 0; ; ++guard) {
      if (guard > 10_000) throw new Error('the timers never settle');
      const first = [...timers.entries()].sort((a, b) => a[1].at - b[1].at)[0];
      if (!first || first[1].at + lateBy > until) break;
      timers.delete(first[0]);
      steady = Math.max(steady, first[1].at + lateBy);
      ++wakes;
      first[1].run();
    }
    steady = until;
  };
  return {
    clock,
    advance,
    jump: (ms: number) => (wallOffset += ms),
    wakes: () => wakes,
    pending: () => timers.size,
    setLate: (ms: number) => (lateBy = ms),
  };
}

describe('the shared clock of repeating work', () => {
  afterEach(() => void vi.restoreAllMocks());

  it.each([
    // [started at (ms), the runs of a 10 s, a 30 s and a 60 s job in the first 2 minutes, wakes]
    [0, [12, 4, 2], 12],
    [3_700, [12, 4, 2], 12],
    [59_999, [12, 4, 2], 12],
  ])('runs jobs of 10, 30 and 60 s that start at %i ms in one wake where their times meet', (start, runs, wakes) => {
    const time = manualClock(start);
    const ticks = createTicks(time.clock);
    const seen: Record<string, number[]> = { 10: [], 30: [], 60: [] };
    for (const period of [10_000, 30_000, 60_000]) {
      ticks.every(period, () => seen[period / 1000].push(time.clock.now()));
    }
    time.advance(120_000);
    expect([seen[10].length, seen[30].length, seen[60].length]).toEqual(runs);
    expect(time.wakes()).toBe(wakes);
    // Every run on its period's multiples, and the periods kept.
    for (const [period, at] of Object.entries(seen)) {
      for (const t of at) expect(t % (Number(period) * 1000)).toBe(0);
    }
    expect(time.pending()).toBe(1);
  });

  it('takes a wake that comes a little early or late as the one it was armed for', () => {
    const time = manualClock();
    const ticks = createTicks(time.clock);
    const runs: number[] = [];
    ticks.every(1_000, () => runs.push(time.clock.now()));
    ticks.every(2_000, () => runs.push(-time.clock.now()));
    time.setLate(-(EARLY_WAKE_MS - 1));
    time.advance(4_000);
    expect(time.wakes()).toBe(4);
    time.setLate(7);
    time.advance(2_100);
    expect(time.wakes()).toBe(6);
    expect(runs).toHaveLength(9);
  });

  it('after a sleep runs each job once and goes on from the time it woke', () => {
    const time = manualClock();
    const ticks = createTicks(time.clock);
    let runs = 0;
    ticks.every(10_000, () => ++runs);
    time.setLate(95_000);
    time.advance(110_000);
    expect([runs, time.wakes()]).toEqual([1, 1]);
    time.setLate(0);
    time.advance(10_000);
    expect(runs).toBe(3);
  });

  it('goes on at its period when the wall clock is set back while it waits', () => {
    const time = manualClock(1_000_000);
    const ticks = createTicks(time.clock);
    const runs: number[] = [];
    ticks.every(10_000, () => runs.push(time.clock.now()));
    // An hour back: the armed timer still wakes on time, finds nothing due, and counts from then (the next multiple).
    time.jump(-3_600_000);
    time.advance(10_000);
    expect(runs).toEqual([]);
    time.advance(30_000);
    expect(runs).toEqual([-2_580_000, -2_570_000, -2_560_000]);
  });

  it('stops a job, leaves no timer when none is left, and lets a failing job spoil no other', async () => {
    const time = manualClock();
    const ticks = createTicks(time.clock);
    const reported = new Promise<unknown>((resolve) => {
      const original = globalThis.queueMicrotask;
      vi.spyOn(globalThis, 'queueMicrotask').mockImplementation((task) =>
        original(() => {
          try {
            task();
          } catch (error) {
            resolve(error);
          }
        }),
      );
    });
    const later = vi.fn();
    const stopFailing = ticks.every(5_000, () => {
      throw new Error('broken job');
    });
    const stopLater = ticks.every(5_000, later);
    time.advance(5_000);
    expect(later).toHaveBeenCalledTimes(1);
    expect(await reported).toEqual(new Error('broken job'));
    stopFailing();
    stopLater();
    expect(time.pending()).toBe(0);
    time.advance(60_000);
    expect(later).toHaveBeenCalledTimes(1);
    expect(() => ticks.every(0, later)).toThrow(RangeError);
  });
});
