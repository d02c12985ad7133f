// The version history drawer: the page's versions along a time line, each but the current one
// restorable after a confirmation.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { Clock, RotateCcw, X } from 'lucide-react';
import { apiClient, type PageVersion } from '../../api';
import { toast } from '../../stores';
import { relativeTime } from '../pageRules';
import { versionLabel } from './panelRules';

export interface VersionHistoryProps {
  pageId: string;
  onClose(): void;
  /** Restores the version in the page view; rejects when it did not take. */
  onRestore(versionId: string): Promise<void>;
}

function age(iso: string, t: TFunction<['editor', 'common']>): string {
  const rel = relativeTime(iso, Date.now());
  if (!rel) return '';
  if (rel.kind === 'justNow') return t('common:notifications.timeAgo.justNow');
  if (rel.kind === 'date')
    return rel.date.toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
  const key = { minutes: 'minutesAgo', hours: 'hoursAgo', days: 'daysAgo' }[rel.kind];
  return t(`common:notifications.timeAgo.${key}`, { count: rel.count });
}

export default function VersionHistory({ pageId, onClose, onRestore }: VersionHistoryProps) {
  const { t } = useTranslation(['editor', 'common']);
  const [versions, setVersions] = useState<PageVersion[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [restoring, setRestoring] = useState(false);

  useEffect(() => {
    let live = true;
    setVersions(null);
    setFailed(false);
    apiClient.listPageVersions(pageId).then(
      (list) => live && setVersions(list),
      (error) => {
        console.error('Failed to load versions:', error);
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, [pageId]);

  const restore = async (versionId: string) => {
    setRestoring(true);
    try {
      await onRestore(versionId);
      toast.success(t('versionHistory.restored'));
      onClose();
    } catch (error) {
      console.error('Failed to restore version:', error);
      toast.error(t('versionHistory.restoreFailed'));
    } finally {
      setRestoring(false);
      setConfirming(null);
    }
  };

  return (
    <div className="fixed inset-0 z-40 flex justify-end bg-black/20" onClick={onClose} role="presentation">
      <aside
        className="flex h-full w-[380px] flex-col bg-white shadow-modal"
        onClick={(e) => e.stopPropagation()}
        data-testid="version-history"
      >
        <div className="flex items-center justify-between border-b border-ink-100 px-4 py-3">
          <h2 className="text-sm font-semibold text-ink-800">{t('versionHistory.title')}</h2>
          <button
            type="button"
            className="rounded p-1 text-ink-500 hover:bg-ink-100"
            onClick={onClose}
            aria-label={t('versionHistory.close')}
          >
            <X size={16} />
          </button>
        </div>
        {confirming && (
          <div className="border-b border-amber-200 bg-amber-50 px-4 py-3 text-sm" data-testid="restore-confirm">
            <div className="font-medium text-amber-800">{t('versionHistory.confirmRestoreTitle')}</div>
            <div className="mb-2 text-amber-700">{t('versionHistory.confirmRestoreBody')}</div>
            <div className="flex gap-2">
              <button
                type="button"
                className="rounded bg-ink-800 px-3 py-1 text-xs text-white disabled:opacity-50"
                disabled={restoring}
                onClick={() => void restore(confirming)}
                data-testid="restore-confirm-button"
              >
                {restoring ? t('versionHistory.restoring') : t('versionHistory.confirm')}
              </button>
              <button
                type="button"
                className="rounded px-3 py-1 text-xs text-ink-600 hover:bg-ink-100"
                disabled={restoring}
                onClick={() => setConfirming(null)}
              >
                {t('versionHistory.cancel')}
              </button>
            </div>
          </div>
        )}
        <div className="flex-1 overflow-y-auto px-4 py-3">
          {failed ? (
            <p className="text-sm text-red-600">{t('versionHistory.loadFailed')}</p>
          ) : versions === null ? (
            Array.from({ length: 5 }, (_, i) => <div key={i} className="mb-3 h-10 animate-pulse rounded bg-ink-100" />)
          ) : versions.length === 0 ? (
            <div className="flex flex-col items-center gap-2 py-10 text-center text-ink-500">
              <Clock size={28} />
              <div className="text-sm font-medium">{t('versionHistory.noVersionsYet')}</div>
              <div className="text-xs">{t('versionHistory.autosaveHint')}</div>
            </div>
          ) : (
            <ol className="border-l border-ink-150 pl-4">
              {versions.map((v, i) => {
                const label = versionLabel(i, versions.length);
                return (
                  <li
                    key={v.id}
                    className={`group relative mb-2 cursor-pointer rounded px-2 py-1.5 ${selected === v.id ? 'bg-ink-100' : 'hover:bg-ink-50'}`}
                    onClick={() => setSelected((s) => (s === v.id ? null : v.id))}
                    data-testid="version-row"
                  >
                    <span
                      className={`absolute -left-[21px] top-3 h-2.5 w-2.5 rounded-full ${i === 0 ? 'bg-blue-500' : 'bg-ink-300'}`}
                    />
                    <div className="flex items-center justify-between">
                      <div>
                        <div className="text-sm text-ink-800" data-testid="version-label">
                          {label.kind === 'current'
                            ? t('versionHistory.currentVersion')
                            : t('versionHistory.versionNumber', { number: label.number })}
                        </div>
                        <div className="text-xs text-ink-500">{age(v.created_at, t)}</div>
                      </div>
                      {i > 0 && (
                        <button
                          type="button"
                          className="hidden items-center gap-1 rounded px-2 py-1 text-xs text-ink-600 hover:bg-ink-150 group-hover:flex"
                          title={t('versionHistory.restore')}
                          onClick={(e) => {
                            e.stopPropagation();
                            setConfirming(v.id);
                          }}
                          data-testid="version-restore"
                        >
                          <RotateCcw size={12} />
                          {t('versionHistory.restoreButton')}
                        </button>
                      )}
                    </div>
                  </li>
                );
              })}
            </ol>
          )}
        </div>
        <div className="border-t border-ink-100 px-4 py-2 text-xs text-ink-400">{t('versionHistory.footerNote')}</div>
      </aside>
    </div>
  );
}
