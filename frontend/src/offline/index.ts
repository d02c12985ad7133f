// Offline data layer, sync replay and connectivity.
export { DesktopApiClient, type DesktopApiClientOptions } from './desktopApiClient';
export { connectivityMonitor, createConnectivityMonitor, type ConnectivityMonitor } from './connectivityMonitor';
export { SyncBadge } from './SyncBadge';
export { useOnline } from './useOnline';
export { OfflineBanner } from './OfflineBanner';
export { failureAction } from './replayRules';
export {
  SYNC_OPERATIONS,
  isSyncOperation,
  type EntityType,
  type SyncOperation,
  type SyncQueueEntry,
  type SyncStatus,
  type SyncStatusPayload,
} from './syncTypes';
export { onFileUrlsReplaced, type FileIdMap, type FileUrlMap } from './replayedUploads';
