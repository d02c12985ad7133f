// Offline data layer, sync replay and connectivity.
export { DesktopApiClient, type DesktopApiClientOptions } from './desktopApiClient';
export { connectivityMonitor, createConnectivityMonitor, type ConnectivityMonitor } from './connectivityMonitor';
export { SyncBadge } from './SyncBadge';
export { OfflineBanner } from './OfflineBanner';
export { failureAction } from './replayRules';
export type { SyncQueueEntry, SyncStatus, SyncStatusPayload } from './syncTypes';
