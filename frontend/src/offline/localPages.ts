// Removing a page from the local cache when the service already knows it is gone or has it under
// another id. The only native command that removes a page also queues a deletePage for it, so the
// entry it appends is taken out again: the service must not get that delete a second time.
import { invoke } from '../native/bridge';
import { invokeLocal, readFromCache } from './localCommands';
import type { SyncQueueEntry } from './syncTypes';

export async function dropCachedPage(pageId: string): Promise<void> {
  await invokeLocal('delete_page_locally', { page_id: pageId });
  const entries = await readFromCache<SyncQueueEntry[]>('get_sync_queue_entries');
  let appended: SyncQueueEntry | undefined;
  for (const entry of entries) {
    if (entry.operation === 'deletePage' && entry.entity_id === pageId && (!appended || entry.id > appended.id)) {
      appended = entry;
    }
  }
  if (appended) await invoke('delete_sync_queue_entry', { entry_id: appended.id });
}
