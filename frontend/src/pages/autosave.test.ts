import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Page, UpdatePageParams } from '../api';
import { Autosave, type SaveStatus } from './autosave';

function setup(fail: () => boolean = () => false) {
  const sent: UpdatePageParams[] = [];
  const statuses: SaveStatus[] = [];
  const saved: Page[] = [];
  const autosave = new Autosave({
    save: async (changes) => {
      sent.push(changes);
      if (fail()) throw new Error('Service unavailable');
      return { id: 'p', ...changes } as unknown as Page;
    },
    onSaved: (p) => saved.push(p),
    onStatus: (s) => statuses.push(s),
  });
  return { autosave, sent, statuses, saved };
}

describe('autosave', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('merges changes within 600 ms into one save, later values winning', async () => {
    const { autosave, sent, statuses } = setup();
    void autosave.change({ title: 'A' });
    await vi.advanceTimersByTimeAsync(400);
    void autosave.change({ content: { type: 'doc' } });
    void autosave.change({ title: 'AB' });
    await vi.advanceTimersByTimeAsync(599);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([{ title: 'AB', content: { type: 'doc' } }]);
    expect(statuses.at(-1)).toBe('saved');
    await vi.advanceTimersByTimeAsync(2000);
    expect(statuses.at(-1)).toBe('idle');
  });

  it('keeps a failed save pending, shows failed, and retries until the service answers', async () => {
    let down = true;
    const { autosave, sent, statuses } = setup(() => down);
    const done = vi.fn();
    void autosave.change({ title: 'kept' }).then(done);
    await vi.advanceTimersByTimeAsync(600);
    expect(statuses.at(-1)).toBe('failed');
    expect(autosave.hasPending).toBe(true);
    void autosave.change({ icon: '🐛' });
    await vi.advanceTimersByTimeAsync(600);
    expect(sent.at(-1)).toEqual({ title: 'kept', icon: '🐛' });
    down = false;
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent.at(-1)).toEqual({ title: 'kept', icon: '🐛' });
    expect(statuses.at(-1)).toBe('saved');
    expect(done).toHaveBeenCalled();
    expect(autosave.hasPending).toBe(false);
  });

  it('a change made while a save fails is not overwritten by the failed value', async () => {
    let release: (() => void) | null = null;
    const sent: UpdatePageParams[] = [];
    let calls = 0;
    const autosave = new Autosave({
      save: (changes) => {
        sent.push(changes);
        calls++;
        if (calls === 1) return new Promise((_r, reject) => (release = () => reject(new Error('down'))));
        return Promise.resolve({ id: 'p' } as Page);
      },
      onSaved: () => {},
      onStatus: () => {},
    });
    void autosave.change({ title: 'old' });
    await vi.advanceTimersByTimeAsync(600);
    void autosave.change({ title: 'new' });
    release!();
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent.at(-1)).toEqual({ title: 'new' });
  });

  it('flush sends pending changes at once, and dispose does too', async () => {
    const { autosave, sent } = setup();
    void autosave.change({ title: 'leaving' });
    await autosave.flush();
    expect(sent).toEqual([{ title: 'leaving' }]);
    void autosave.change({ title: 'closing' });
    autosave.dispose();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.at(-1)).toEqual({ title: 'closing' });
  });

  it('saveNow sends pending changes with the given fields and rejects on failure', async () => {
    let down = false;
    const { autosave, sent, statuses } = setup(() => down);
    void autosave.change({ icon: 'x' });
    await autosave.saveNow({ title: 't', content: { type: 'doc' } });
    expect(sent).toEqual([{ icon: 'x', title: 't', content: { type: 'doc' } }]);
    down = true;
    await expect(autosave.saveNow({ title: 't' })).rejects.toThrow('Service unavailable');
    expect(statuses.at(-1)).toBe('failed');
    expect(autosave.hasPending).toBe(true);
    down = false;
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent.at(-1)).toEqual({ title: 't' });
    expect(autosave.hasPending).toBe(false);
  });
});
