// Service files of removed images, deleted 30 s after their image left the document unless it
// comes back (undo, paste). Module-wide: every editor of the application shares the timers.
import { API_URL } from '../../config';
import { getToken } from '../../api/tokens';

export const DELETION_DELAY_MS = 30_000;

type Deleter = (id: string) => Promise<unknown>;

const pending = new Map<string, ReturnType<typeof setTimeout>>();
let unloadListening = false;

// Failures (offline, forbidden, already gone) are ignored: another client may have deleted it.
let deleteFile: Deleter = async (id) => (await import('../../api')).apiClient.deleteFile(id);

/** Replaces the service call, for tests. */
export function setFileDeleter(deleter: Deleter): void {
  deleteFile = deleter;
}

function send(id: string): void {
  void deleteFile(id).catch(() => {});
}

function sendKeepAlive(id: string): void {
  const token = getToken();
  void fetch(`${API_URL.replace(/\/+$/, '')}/api/v1/files/${encodeURIComponent(id)}`, {
    method: 'DELETE',
    keepalive: true,
    headers: token ? { Authorization: `Bearer ${token}` } : {},
  }).catch(() => {});
}

export function scheduleFileDeletion(id: string): void {
  if (!unloadListening) {
    unloadListening = true;
    window.addEventListener('pagehide', () => flushFileDeletions(true));
  }
  cancelFileDeletion(id);
  pending.set(
    id,
    setTimeout(() => {
      pending.delete(id);
      send(id);
    }, DELETION_DELAY_MS),
  );
}

export function cancelFileDeletion(id: string): void {
  const timer = pending.get(id);
  if (timer === undefined) return;
  clearTimeout(timer);
  pending.delete(id);
}

/** Sends every pending deletion now; `keepAlive` when the page is going away. */
export function flushFileDeletions(keepAlive = false): void {
  if (pending.size === 0) return;
  const ids = [...pending.keys()];
  for (const timer of pending.values()) clearTimeout(timer);
  pending.clear();
  for (const id of ids) (keepAlive ? sendKeepAlive : send)(id);
}

export function pendingFileDeletions(): string[] {
  return [...pending.keys()];
}
