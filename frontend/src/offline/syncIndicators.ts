// Rules of the sync badge and the offline banner, kept apart from their components.
import type { SyncStatus, SyncStatusPayload } from './syncTypes';

export interface BadgeState {
  status: SyncStatus;
  pending: number;
}

export function initialBadgeState(online: boolean): BadgeState {
  return { status: online ? 'synced' : 'offline', pending: 0 };
}

/** While a sync is reported running, the engine's next report decides, not the monitor. */
export function badgeOnMonitor(state: BadgeState, online: boolean): BadgeState {
  if (state.status === 'syncing') return state;
  const status: SyncStatus = online ? (state.pending > 0 ? 'syncing' : 'synced') : 'offline';
  return status === state.status ? state : { ...state, status };
}

/** The engine reports every cycle; a report that changes nothing keeps the state, so nothing redraws. */
export function badgeOnSyncStatus(state: BadgeState, payload: SyncStatusPayload): BadgeState {
  if (payload.status === state.status && payload.pending === state.pending) return state;
  return { status: payload.status, pending: payload.pending };
}

export type DotColour = 'green' | 'amber' | 'grey' | 'red';

export interface BadgeView {
  dot: DotColour;
  pulse: boolean;
  /** Key in the common namespace, with its count. */
  label: { key: string; count?: number };
}

export function badgeView(state: BadgeState): BadgeView {
  switch (state.status) {
    case 'synced':
      return { dot: 'green', pulse: false, label: { key: 'syncStatus.synced' } };
    case 'syncing':
      return { dot: 'amber', pulse: true, label: { key: 'syncStatus.syncing', count: state.pending } };
    case 'offline':
      return state.pending > 0
        ? { dot: 'grey', pulse: false, label: { key: 'syncStatus.offlineWithPending', count: state.pending } }
        : { dot: 'grey', pulse: false, label: { key: 'syncStatus.offline' } };
    case 'error':
      return { dot: 'red', pulse: false, label: { key: 'syncStatus.error' } };
  }
}

export interface BadgeDetail {
  /** The panel opens only when there is something to say. */
  available: boolean;
  pending: number | null;
  offlineHint: boolean;
  retry: boolean;
}

export function badgeDetail(state: BadgeState): BadgeDetail {
  return {
    available: state.status === 'error' || state.pending > 0,
    pending: state.pending > 0 ? state.pending : null,
    offlineHint: state.status === 'offline',
    retry: state.status === 'error',
  };
}

export interface BannerState {
  offline: boolean;
  dismissed: boolean;
}

export function initialBannerState(online: boolean): BannerState {
  return { offline: !online, dismissed: false };
}

/** Each new change to offline shows the banner again, even after it was closed. */
export function bannerOnMonitor(state: BannerState, online: boolean): BannerState {
  if (!online && !state.offline) return { offline: true, dismissed: false };
  if (online && state.offline) return { offline: false, dismissed: state.dismissed };
  return state;
}

export function bannerVisible(state: BannerState): boolean {
  return state.offline && !state.dismissed;
}
