import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { JsonObject } from '../../api';
import { RETRY_DELAY_MS, RowSaveQueue } from './rowSaveQueue';

describe('row save queue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(results: Array<'ok' | 'fail'> = []) {
    const sent: Array<[string, JsonObject]> = [];
    const statuses: string[] = [];
    const queue = new RowSaveQueue({
      save: async (rowId, cells) => {
        sent.push([rowId, cells]);
        if (results.shift() === 'fail') throw new Error('disk full');
      },
      onStatus: (s) => statuses.push(s),
    });
    return { queue, sent, statuses };
  }

  it('sends three quick edits of one row as one update, and two rows as two', async () => {
    const { queue, sent, statuses } = setup();
    queue.edit('r1', 'a', 'x');
    await vi.advanceTimersByTimeAsync(100);
    queue.edit('r1', 'b', 2);
    await vi.advanceTimersByTimeAsync(100);
    queue.edit('r1', 'a', 'y');
    queue.edit('r2', 'a', 'z');
    await vi.advanceTimersByTimeAsync(299);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([
      ['r1', { a: 'y', b: 2 }],
      ['r2', { a: 'z' }],
    ]);
    expect(statuses.at(-1)).toBe('saved');
  });

  it('shows a failure, keeps the cells pending and sends them again with later edits', async () => {
    const { queue, sent, statuses } = setup(['fail', 'ok']);
    queue.edit('r1', 'a', 'x');
    await vi.advanceTimersByTimeAsync(300);
    expect(statuses.at(-1)).toBe('failed');
    expect(queue.hasPending('r1')).toBe(true);
    queue.edit('r1', 'b', 1);
    await vi.advanceTimersByTimeAsync(300);
    expect(sent.at(-1)).toEqual(['r1', { a: 'x', b: 1 }]);
    expect(statuses.at(-1)).toBe('saved');
    expect(queue.hasPending()).toBe(false);
  });

  it('retries a failed save by itself', async () => {
    const { queue, sent, statuses } = setup(['fail', 'ok']);
    queue.edit('r1', 'a', 'x');
    await vi.advanceTimersByTimeAsync(300 + RETRY_DELAY_MS);
    expect(sent).toHaveLength(2);
    expect(statuses.at(-1)).toBe('saved');
  });

  it('flushes pending edits at once when the view closes', async () => {
    const { queue, sent } = setup();
    queue.edit('r1', 'a', 'x');
    queue.edit('r2', 'a', 'y');
    await queue.flush();
    expect(sent.map(([id]) => id)).toEqual(['r1', 'r2']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent).toHaveLength(2);
  });

  it('a flush waits for the save under way and then sends the edits made meanwhile', async () => {
    const sent: Array<[string, JsonObject]> = [];
    let finishFirst = () => {};
    const queue = new RowSaveQueue({
      save: (rowId, cells) => {
        sent.push([rowId, cells]);
        return sent.length === 1 ? new Promise<void>((resolve) => (finishFirst = resolve)) : Promise.resolve();
      },
      onStatus: () => {},
    });
    queue.edit('r1', 'a', 'x');
    await vi.advanceTimersByTimeAsync(300);
    queue.edit('r1', 'a', 'y');
    let flushed = false;
    const flush = queue.flush().then(() => (flushed = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(flushed).toBe(false);
    finishFirst();
    await flush;
    expect(sent).toEqual([
      ['r1', { a: 'x' }],
      ['r1', { a: 'y' }],
    ]);
  });
});
