// Removing a user's local data when they sign out or delete their account, so that the next user
// of this machine neither sees it nor replays it.
import { invoke, isDesktop } from '../native/bridge';
import { STORAGE_KEYS, yjsDatabaseName } from '../app/storageKeys';
import { YJS_ACCESS_PREFIX } from '../offline/yjsCacheJanitor';
import { queryClient } from '../app/queryClient';
import { useWorkspaceStore } from '../stores/workspaceStore';

/** Local-storage entries that belong to the signed-in user rather than to the device. */
const USER_KEYS = [STORAGE_KEYS.ai, STORAGE_KEYS.recentPages];

export async function pendingChangeCount(): Promise<number> {
  if (!isDesktop()) return 0;
  try {
    return Number(await invoke<number | string>('get_sync_queue_count')) || 0;
  } catch {
    return 0;
  }
}

/** Forgets every page's collaborative copy together with its access mark. */
function dropCollaborativeCopies(): void {
  const pageIds: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key?.startsWith(YJS_ACCESS_PREFIX)) pageIds.push(key.slice(YJS_ACCESS_PREFIX.length));
  }
  for (const pageId of pageIds) {
    localStorage.removeItem(`${YJS_ACCESS_PREFIX}${pageId}`);
    try {
      globalThis.indexedDB?.deleteDatabase(yjsDatabaseName(pageId));
    } catch {
      // An unopenable store holds nothing this window can show.
    }
  }
}

export async function discardLocalData(): Promise<void> {
  // Replies held in memory are the user's data too.
  queryClient.clear();
  useWorkspaceStore.setState({ workspaces: [], current: null });
  dropCollaborativeCopies();
  for (const key of USER_KEYS) localStorage.removeItem(key);
  if (isDesktop()) await invoke('local_store.clear');
}

export interface LeaveDeps {
  /** Sends the open screens' waiting saves, so that they are counted with the queue. */
  flushPending(): Promise<void>;
  pendingCount(): Promise<number>;
  /** Tries to send what is queued; its failure only leaves entries behind. */
  replay(): Promise<void>;
  /** Asked only when changes are still unsent; false keeps the user signed in. */
  confirmLoss(pending: number): Promise<boolean>;
  discard(): Promise<void>;
}

/** Whether the user may leave; on true their local data is gone. */
export async function leaveDevice(deps: LeaveDeps): Promise<boolean> {
  await deps.flushPending();
  let pending = await deps.pendingCount();
  if (pending > 0) {
    await deps.replay().catch(() => undefined);
    pending = await deps.pendingCount();
  }
  if (pending > 0 && !(await deps.confirmLoss(pending))) return false;
  await deps.discard();
  return true;
}

/** Local data left by someone else (a session that ended without signing out) is never shown. */
export async function forgetOtherUsersData(userId: string, cachedUserId: () => Promise<string>): Promise<void> {
  if (!isDesktop()) return;
  const previous = await cachedUserId();
  if (previous !== '' && previous !== userId) await discardLocalData();
}
