// Watches the served version.json; another version than ours means a newer web application
// was deployed, and the shell reloads into it.
import { useEffect, useState } from 'react';
import { sharedTicks } from './sharedTicks';
import { APP_VERSION } from './version';

export const FIRST_POLL_DELAY_MS = 5_000;
export const POLL_INTERVAL_MS = 60_000;

/** Whether a version.json reply announces another version than ours. Pure. */
export function announcesOtherVersion(reply: unknown, ownVersion: string = APP_VERSION): boolean {
  if (typeof reply !== 'object' || reply === null) return false;
  const version = (reply as { version?: unknown }).version;
  return typeof version === 'string' && version !== '' && version !== ownVersion;
}

export async function fetchAnnouncesOtherVersion(now: number = Date.now()): Promise<boolean> {
  try {
    const response = await fetch(`/version.json?_t=${now}`, { cache: 'no-store' });
    if (!response.ok) return false;
    return announcesOtherVersion(await response.json());
  } catch {
    return false;
  }
}

/** True once another version has been seen; never cleared. */
export function useVersionPoll(): boolean {
  const [seen, setSeen] = useState(false);
  useEffect(() => {
    let stopped = false;
    const poll = () => {
      void fetchAnnouncesOtherVersion().then((other) => {
        if (other && !stopped) setSeen(true);
      });
    };
    const first = setTimeout(poll, FIRST_POLL_DELAY_MS);
    // On the page's one clock, so the poll wakes the page together with its other checks.
    const stopEvery = sharedTicks.every(POLL_INTERVAL_MS, poll);
    return () => {
      stopped = true;
      clearTimeout(first);
      stopEvery();
    };
  }, []);
  return seen;
}
