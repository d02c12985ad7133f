// Shapes of the native sync queue and its events.

/** Every operation the queue holds, with the entity type its entries carry. */
export const SYNC_OPERATIONS = {
  createPage: 'page',
  updatePage: 'page',
  deletePage: 'page',
  createRow: 'row',
  updateRow: 'row',
  deleteRow: 'row',
  createProperty: 'property',
  updateProperty: 'property',
  deleteProperty: 'property',
  createView: 'view',
  updateView: 'view',
  deleteView: 'view',
  addFavorite: 'favorite',
  removeFavorite: 'favorite',
  uploadFile: 'file',
} as const;

export type SyncOperation = keyof typeof SYNC_OPERATIONS;
export type EntityType = (typeof SYNC_OPERATIONS)[SyncOperation];

export function isSyncOperation(name: string): name is SyncOperation {
  return Object.prototype.hasOwnProperty.call(SYNC_OPERATIONS, name);
}

export interface SyncQueueEntry {
  id: number;
  /** One of the operations above; an older or newer build may have queued another. */
  operation: SyncOperation | (string & {});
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
