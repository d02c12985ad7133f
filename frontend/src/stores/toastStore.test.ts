import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast, useToastStore } from './toastStore';

describe('toasts', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    useToastStore.setState({ toasts: [] });
  });

  it('adds with increasing ids and removes each when its own duration has passed', () => {
    const a = toast.info('first');
    const b = toast.error('second', undefined, 10_000);
    expect(Number(b)).toBe(Number(a) + 1);
    expect(useToastStore.getState().toasts.map((t) => [t.message, t.type, t.duration])).toEqual([
      ['first', 'info', 4000],
      ['second', 'error', 10_000],
    ]);
    vi.advanceTimersByTime(4000);
    expect(useToastStore.getState().toasts.map((t) => t.id)).toEqual([b]);
    vi.advanceTimersByTime(6000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});
