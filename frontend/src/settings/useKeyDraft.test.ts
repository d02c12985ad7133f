// When the key field stores what is typed: once, whole, when the user has finished.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import type { KeyProviderId } from '../assistant/aiCatalogue';
import { KEY_SETTLE_MS, useKeyDraft } from './useKeyDraft';

const KEY = 'AIzaTEST-key-0123456789';

let stored: Array<[KeyProviderId, string]>;
let windowFocused: boolean;

function field(provider: KeyProviderId = 'google', storedKey = '') {
  return renderHook(({ p, k }) => useKeyDraft(p, k, (to, text) => stored.push([to, text])), {
    initialProps: { p: provider, k: storedKey },
  });
}

const typeByHand = (hook: ReturnType<typeof field>, text: string) => {
  for (let i = 1; i <= text.length; i++) {
    act(() => hook.result.current.type(text.slice(0, i)));
    act(() => vi.advanceTimersByTime(120));
  }
};

beforeEach(() => {
  vi.useFakeTimers();
  stored = [];
  windowFocused = true;
  vi.spyOn(document, 'hasFocus').mockImplementation(() => windowFocused);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the key field', () => {
  it('stores a key typed one character at a time once, whole, after the pause', () => {
    const hook = field();
    typeByHand(hook, KEY);
    expect(stored).toEqual([]);
    expect(hook.result.current.shown).toBe(KEY);
    act(() => vi.advanceTimersByTime(KEY_SETTLE_MS));
    expect(stored).toEqual([['google', KEY]]);
  });

  it('stores at once when the user moves to something else on the page', () => {
    const hook = field();
    typeByHand(hook, 'AIza');
    act(() => hook.result.current.leave());
    expect(stored).toEqual([['google', 'AIza']]);
    act(() => vi.advanceTimersByTime(KEY_SETTLE_MS * 2));
    expect(stored).toHaveLength(1);
  });

  it('keeps what was typed while another window (a keyring prompt) has the focus', () => {
    const hook = field();
    typeByHand(hook, KEY.slice(0, 9));
    windowFocused = false;
    act(() => hook.result.current.leave());
    expect(stored).toEqual([]);
    windowFocused = true;
    typeByHand(hook, KEY);
    expect(hook.result.current.shown).toBe(KEY);
    act(() => hook.result.current.leave());
    expect(stored).toEqual([['google', KEY]]);
  });

  it('stores a key for the provider it was typed for, also when the screen goes away first', () => {
    const hook = field('deepseek', 'sk-old');
    expect(hook.result.current.shown).toBe('sk-old');
    typeByHand(hook, 'sk-new');
    hook.rerender({ p: 'google', k: '' });
    expect(hook.result.current.shown).toBe('');
    hook.unmount();
    expect(stored).toEqual([['deepseek', 'sk-new']]);
  });
});
