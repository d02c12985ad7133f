// Shapes of the native sync queue and its events.

export interface SyncQueueEntry {
  id: number;
  operation: string;
  entity_type: string;
  entity_id: string;
  /** JSON text, parsed per entry at replay. */
  payload: string;
  created_at: string;
  retries: number;
  last_error: string | null;
}

export type SyncStatus = 'syncing' | 'synced' | 'offline' | 'error';

export interface SyncStatusPayload {
  status: SyncStatus;
  pending: number;
}

export const SYNC_STATUS_EVENT = 'sync-status';
export const SYNC_REPLAY_REQUEST_EVENT = 'sync-replay-request';
