// Saves that still wait for their timer, run at once when the window is about to close. The
// native side asks with an event before it closes the window and waits (bounded) for the answer,
// since the page's unload events come too late there: the process ends with the window.
import { invoke, listen, type Unlisten } from '../native/bridge';

export type Flush = () => Promise<void>;

/** Sent by the native side when the window was asked to close. */
export const CLOSE_REQUESTED_EVENT = 'window-close-requested';
/** The page's answer: every pending save has gone out, the window may close. */
export const READY_TO_CLOSE_COMMAND = 'window.ready_to_close';

// One entry per registration, so the same function registered twice is flushed (and removed) once each.
const flushes = new Set<{ flush: Flush }>();

/** Adds a flush; the returned function removes it again. */
export function registerFlush(flush: Flush): () => void {
  const entry = { flush };
  flushes.add(entry);
  return () => {
    flushes.delete(entry);
  };
}

/**
 * Runs `flush` whenever the page is left: on unload (a reload, a navigation) and when the window
 * closes, whose unload events come too late. The returned function stops that.
 */
export function flushOnLeave(flush: Flush): () => void {
  const now = () => void flush();
  window.addEventListener('beforeunload', now);
  window.addEventListener('pagehide', now);
  const unregister = registerFlush(flush);
  return () => {
    unregister();
    window.removeEventListener('beforeunload', now);
    window.removeEventListener('pagehide', now);
  };
}

/** Runs every registered flush at once and resolves when all have settled; failures are logged. */
export async function flushAll(): Promise<void> {
  const results = await Promise.allSettled([...flushes].map(({ flush }) => Promise.resolve().then(flush)));
  for (const result of results) {
    if (result.status === 'rejected')
      console.warn('[flush] a pending save failed before the window closed:', result.reason);
  }
}

/** Answers the native side's close requests once the pending saves are out. */
export function answerCloseRequests(): Unlisten {
  return listen(CLOSE_REQUESTED_EVENT, () => {
    void flushAll()
      .then(() => invoke(READY_TO_CLOSE_COMMAND))
      .catch((error: unknown) => console.warn('[flush] the close answer did not reach the window:', error));
  });
}
