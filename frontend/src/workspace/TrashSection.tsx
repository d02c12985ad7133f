// Trashed pages with their days left: restore, and purge for owners and admins.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ChevronRight, FileText, RotateCcw, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { apiClient } from '../api/client';
import type { Page } from '../api/types';
import { queryKeys, TRASH_STALE_TIME_MS } from '../app/queryClient';
import { toast } from '../stores/toastStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { canManageTrash, filterTrash, TRASH_RETENTION_DAYS, trashBadge, trashDaysLeft } from './sidebarRules';
import type { ConfirmOptions } from './useConfirm';

export function TrashSection({
  collapsed,
  confirm,
}: {
  collapsed: boolean;
  confirm(o: ConfirmOptions): Promise<boolean>;
}) {
  const { t } = useTranslation(['sidebar', 'common']);
  const qc = useQueryClient();
  const navigate = useNavigate();
  const workspace = useWorkspaceStore((s) => s.current);
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState('');
  const [clearing, setClearing] = useState(false);
  const trash = useQuery({
    queryKey: queryKeys.trash(workspace?.id ?? ''),
    queryFn: () => apiClient.listTrash(workspace!.id),
    enabled: !!workspace && open,
    staleTime: TRASH_STALE_TIME_MS,
  });
  if (!workspace) return null;
  const items = trash.data ?? [];
  const shown = filterTrash(items, filter, t('untitled'));
  const manage = canManageTrash(workspace.role);
  const staleTrash = () => qc.invalidateQueries({ queryKey: queryKeys.trash(workspace.id) });

  const restore = async (page: Page) => {
    try {
      await apiClient.restorePage(page.id);
    } finally {
      void qc.invalidateQueries({ queryKey: queryKeys.pages(workspace.id) });
      void staleTrash();
    }
    navigate('/app');
  };

  const purge = async (page: Page) => {
    const ok = await confirm({
      title: t('trash.deletePermanently'),
      message: t('trash.deletePermanentlyMessage', { title: page.title || t('untitled') }),
      confirmLabel: t('trash.deletePermanentlyConfirm'),
      cancelLabel: t('common:cancel'),
    });
    if (!ok) return;
    try {
      await apiClient.permanentlyDeletePage(page.id);
      void staleTrash();
      toast.success(t('trash.pageDeleted'));
    } catch {
      toast.error(t('trash.failedToDelete'));
    }
  };

  const emptyAll = async () => {
    const ok = await confirm({
      title: t('trash.emptyTrash'),
      message: t('trash.emptyTrashMessage', { count: items.length }),
      confirmLabel: t('trash.emptyTrashConfirm'),
      cancelLabel: t('common:cancel'),
    });
    if (!ok) return;
    setClearing(true);
    try {
      await Promise.all(items.map((p) => apiClient.permanentlyDeletePage(p.id)));
      toast.success(t('trash.emptied'));
    } catch {
      toast.error(t('trash.failedToEmpty'));
    } finally {
      setClearing(false);
      void staleTrash();
    }
  };

  const list = (
    <div className="custom-scroll max-h-64 overflow-y-auto">
      {shown.map((p) => {
        const days = trashDaysLeft(p.updated_at);
        return (
          <div
            key={p.id}
            className="group flex h-7 items-center gap-1 rounded-md px-2 text-sm text-ink-600 hover:bg-ink-100"
            data-testid="trash-row"
          >
            <span className="flex w-5 justify-center">{p.icon || <FileText size={13} className="text-ink-400" />}</span>
            <span className="min-w-0 flex-1 truncate">{p.title || t('untitled')}</span>
            <span
              className={`shrink-0 text-[11px] ${days > 0 ? 'text-ink-400' : 'text-red-500'}`}
              data-testid="days-left"
            >
              {days > 0 ? t('trash.daysLeft', { count: days }) : t('trash.expiring')}
            </span>
            <button
              type="button"
              title={t('trash.restoreTooltip')}
              aria-label={t('trash.restoreTooltip')}
              onClick={() => void restore(p)}
              className="rounded p-0.5 text-ink-400 hover:bg-ink-200 hover:text-ink-700"
            >
              <RotateCcw size={12} />
            </button>
            {manage && (
              <button
                type="button"
                title={t('trash.deletePermTooltip')}
                aria-label={t('trash.deletePermTooltip')}
                onClick={() => void purge(p)}
                className="rounded p-0.5 text-ink-400 hover:bg-red-100 hover:text-red-600"
              >
                <Trash2 size={12} />
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
  const filterField = (placeholder: string) => (
    <div className="relative mx-2 my-1">
      <input
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        placeholder={placeholder}
        className="w-full rounded-md border border-ink-200 bg-white px-2 py-1 pr-6 text-xs outline-none focus:border-indigo-400"
      />
      {filter && (
        <button
          type="button"
          aria-label={t('common:close')}
          onClick={() => setFilter('')}
          className="absolute right-1 top-1/2 -translate-y-1/2 rounded p-0.5 text-ink-400 hover:bg-ink-100"
        >
          <X size={11} />
        </button>
      )}
    </div>
  );

  if (collapsed) {
    return (
      <div className="relative">
        <button
          type="button"
          title={t('trash.label')}
          aria-label={t('trash.label')}
          onClick={() => setOpen((o) => !o)}
          className="relative flex h-8 w-8 items-center justify-center rounded-md text-ink-500 hover:bg-ink-100"
          data-testid="trash-button"
        >
          <Trash2 size={16} />
          {items.length > 0 && (
            <span className="absolute -right-0.5 -top-0.5 rounded-full bg-red-500 px-1 text-[9px] font-semibold leading-4 text-white">
              {trashBadge(items.length)}
            </span>
          )}
        </button>
        {open && (
          <>
            <div className="fixed inset-0 z-40" onClick={() => setOpen(false)} />
            <div className="absolute bottom-0 left-full z-50 ml-2 w-72 rounded-xl border border-ink-150 bg-white py-2 shadow-elevated">
              <div className="flex items-center justify-between px-3 pb-1">
                <span className="text-sm font-semibold text-ink-800">{t('trash.label')}</span>
                {manage && items.length > 0 && (
                  <button
                    type="button"
                    disabled={clearing}
                    onClick={() => void emptyAll()}
                    className="rounded px-1.5 py-0.5 text-xs text-red-600 hover:bg-red-50"
                  >
                    {clearing ? t('trash.clearing') : t('trash.emptyAll')}
                  </button>
                )}
              </div>
              {items.length > 0 && filterField(t('trash.filterPlaceholder'))}
              {items.length === 0 ? (
                <p className="px-3 py-2 text-xs text-ink-400">{t('trash.empty')}</p>
              ) : shown.length === 0 ? (
                <p className="px-3 py-2 text-xs text-ink-400">{t('trash.noMatches')}</p>
              ) : (
                list
              )}
            </div>
          </>
        )}
      </div>
    );
  }

  return (
    <div className="mt-2" data-testid="trash">
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        className="flex h-7 w-full items-center gap-1 rounded-md px-2 text-sm text-ink-600 hover:bg-ink-100"
      >
        <ChevronRight size={12} className={`text-ink-400 transition-transform ${open ? 'rotate-90' : ''}`} />
        <Trash2 size={14} className="text-ink-400" />
        <span className="flex-1 text-left">{t('trash.label')}</span>
        {!open && items.length > 0 && <span className="text-xs text-ink-400">{items.length}</span>}
      </button>
      {open &&
        (items.length === 0 ? (
          <p className="px-8 py-1 text-xs text-ink-400">{trash.isLoading ? t('common:loading') : t('trash.empty')}</p>
        ) : (
          <div>
            <div className="flex items-center justify-between gap-1 px-2 py-1 text-[11px] text-ink-400">
              <span data-testid="trash-summary" className="min-w-0 truncate whitespace-nowrap">
                {t('trash.itemCount', { count: items.length, days: TRASH_RETENTION_DAYS })}
              </span>
              {manage && (
                <button
                  type="button"
                  disabled={clearing}
                  onClick={() => void emptyAll()}
                  className="shrink-0 rounded px-1.5 py-0.5 text-red-600 hover:bg-red-50"
                >
                  {clearing ? t('trash.clearing') : t('trash.emptyBtn')}
                </button>
              )}
            </div>
            {filterField(t('trash.filterShortPlaceholder'))}
            {shown.length === 0 ? <p className="px-3 py-1 text-xs text-ink-400">{t('trash.noMatchingPages')}</p> : list}
          </div>
        ))}
    </div>
  );
}
