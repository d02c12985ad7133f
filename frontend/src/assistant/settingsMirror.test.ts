import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, settingsFrom, type AiSettings } from './aiPersistence';
import { startSettingsMirror } from './settingsMirror';
import type { UserPreferences } from '../api';

function harness(server: UserPreferences) {
  let settings: AiSettings = { ...DEFAULT_SETTINGS };
  const listeners = new Set<() => void>();
  const writes: UserPreferences[] = [];
  const change = (next: Partial<AiSettings>) => {
    settings = { ...settings, ...next };
    listeners.forEach((l) => l());
  };
  const stop = startSettingsMirror({
    readPreferences: async () => structuredClone(server),
    writePreferences: async (p) => {
      writes.push(p);
      Object.assign(server, p);
    },
    current: () => settings,
    hydrate: (s) => change(settingsFrom(s as Record<string, unknown>, settings)),
    subscribe: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  });
  return { change, writes, stop, settings: () => settings };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('settings mirror', () => {
  it('writes once, 1.5 s after the last of two changes, keeping the other preferences', async () => {
    const h = harness({ pinned_toolbar_items: ['bold'] });
    await vi.advanceTimersByTimeAsync(0);
    h.change({ model: 'gemini-3-flash-preview' });
    await vi.advanceTimersByTimeAsync(1000);
    h.change({ model: 'gemini-2.5-flash' });
    await vi.advanceTimersByTimeAsync(1499);
    expect(h.writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.writes).toEqual([
      { pinned_toolbar_items: ['bold'], ai_settings: { ...DEFAULT_SETTINGS, model: 'gemini-2.5-flash' } },
    ]);
  });

  it('applies the server settings without writing them back', async () => {
    const h = harness({ ai_settings: { enabled: true, model: 'gemini-2.5-flash' } });
    await vi.advanceTimersByTimeAsync(0);
    expect(h.settings()).toMatchObject({ enabled: true, model: 'gemini-2.5-flash' });
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.writes).toHaveLength(0);
  });

  it('cancels a pending write when stopped', async () => {
    const h = harness({});
    await vi.advanceTimersByTimeAsync(0);
    h.change({ enabled: true });
    h.stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.writes).toHaveLength(0);
  });
});
