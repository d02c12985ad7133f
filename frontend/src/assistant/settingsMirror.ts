// Keeps the assistant's settings (never keys or conversations) in the user's service-side
// preferences, so they follow the user to other devices.
import type { UserPreferences } from '../api';
import type { AiSettings } from './aiPersistence';
import { sameSettings } from './aiStore';

export const MIRROR_DELAY_MS = 1500;

export interface MirrorDeps {
  readPreferences(): Promise<UserPreferences>;
  writePreferences(preferences: UserPreferences): Promise<unknown>;
  current(): AiSettings;
  hydrate(settings: unknown): void;
  subscribe(listener: () => void): () => void;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** Starts the mirror; the answer stops it and cancels a pending write. */
export function startSettingsMirror(deps: MirrorDeps): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let hydrating = false;
  let previous = deps.current();

  const write = async () => {
    timer = null;
    try {
      const preferences = await deps.readPreferences();
      if (stopped) return;
      await deps.writePreferences({ ...preferences, ai_settings: { ...deps.current() } });
    } catch {
      // The next change tries again; the local settings stay as they are.
    }
  };

  const unsubscribe = deps.subscribe(() => {
    const now = deps.current();
    if (sameSettings(now, previous)) return;
    previous = now;
    // The server's own values, applied: nothing to send back.
    if (hydrating) return;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => void write(), MIRROR_DELAY_MS);
  });

  void deps
    .readPreferences()
    .then((preferences) => {
      if (stopped || !isObject(preferences.ai_settings)) return;
      hydrating = true;
      try {
        deps.hydrate(preferences.ai_settings);
      } finally {
        hydrating = false;
      }
    })
    .catch(() => undefined);

  return () => {
    stopped = true;
    unsubscribe();
    if (timer !== null) clearTimeout(timer);
  };
}
