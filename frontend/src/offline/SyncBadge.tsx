// The sync badge in the bottom-left corner: a dot and a label, and a detail panel on click.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { emit, listen } from '../native/bridge';
import { connectivityMonitor, followMonitor, type ConnectivityMonitor } from './connectivityMonitor';
import {
  badgeDetail,
  badgeOnMonitor,
  badgeOnSyncStatus,
  badgeView,
  initialBadgeState,
  type DotColour,
} from './syncIndicators';
import { SYNC_REPLAY_REQUEST_EVENT, SYNC_STATUS_EVENT, type SyncStatusPayload } from './syncTypes';

const DOT_CLASSES: Record<DotColour, string> = {
  green: 'bg-green-500',
  amber: 'bg-amber-500',
  grey: 'bg-ink-400',
  red: 'bg-red-500',
};

/** `compact`: the dot alone (its label as the tooltip), to fit the collapsed sidebar's 48 px. */
export function SyncBadge({
  monitor = connectivityMonitor,
  compact = false,
}: {
  monitor?: ConnectivityMonitor;
  compact?: boolean;
}) {
  const { t } = useTranslation('common');
  const [state, setState] = useState(() => initialBadgeState(monitor.isOnline()));
  const [open, setOpen] = useState(false);

  useEffect(() => {
    const unsubscribe = followMonitor(monitor, (online) => setState((s) => badgeOnMonitor(s, online)));
    const unlisten = listen<SyncStatusPayload>(SYNC_STATUS_EVENT, (payload) =>
      setState((s) => badgeOnSyncStatus(s, payload)),
    );
    return () => {
      unsubscribe();
      unlisten();
    };
  }, [monitor]);

  const view = badgeView(state);
  const detail = badgeDetail(state);
  const label = t(view.label.key, view.label.count === undefined ? {} : { count: view.label.count });

  return (
    <div className="fixed bottom-3 left-3 z-40 text-xs">
      {open && detail.available && (
        <div className="mb-2 w-60 rounded-lg bg-white p-3 text-ink-700 shadow-elevated" data-testid="sync-detail">
          {detail.pending !== null && <p>{t('syncStatus.pendingDetail', { count: detail.pending })}</p>}
          {detail.offlineHint && <p className="mt-1 text-ink-500">{t('syncStatus.offlineHint')}</p>}
          {detail.retry && (
            <button
              type="button"
              className="mt-2 rounded bg-red-600 px-2 py-1 font-medium text-white hover:bg-red-700"
              onClick={() => emit(SYNC_REPLAY_REQUEST_EVENT, state.pending)}
            >
              {t('retry')}
            </button>
          )}
        </div>
      )}
      {/* No backdrop blur: on an element that is always shown, WebKit keeps its backdrop surfaces for
          the whole session (about 11 MiB), for no visible gain over the plain page background. */}
      <button
        type="button"
        title={label}
        aria-label={label}
        className={`flex items-center gap-2 rounded-full bg-white/90 text-ink-600 shadow-soft hover:bg-white ${compact ? 'p-2' : 'px-2.5 py-1'}`}
        onClick={() => setOpen((o) => !o)}
      >
        <span
          data-testid="sync-dot"
          data-colour={view.dot}
          className={`h-2 w-2 rounded-full ${DOT_CLASSES[view.dot]} ${view.pulse ? 'animate-pulse' : ''}`}
        />
        {!compact && <span>{label}</span>}
      </button>
    </div>
  );
}
