// Page operations of the sidebar: create, duplicate, favourite, move and delete with Undo.
// Optimistic changes go into the cached page list at once; the list is read again afterwards.
import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router-dom';
import { apiClient } from '../api/client';
import type { Favorite, Page } from '../api/types';
import { queryKeys } from '../app/queryClient';
import { removeRecentPage } from '../components/search/recentPages';
import { useLayoutStore } from '../stores/layoutStore';
import { toast } from '../stores/toastStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { createNewPage } from '../pages/newPage';
import { applyMove, planDrop, type DropZone } from './dropRules';
import type { ConfirmOptions } from './useConfirm';

export const TRASHED_TOAST_MS = 6000;

export function usePageActions(confirm: (o: ConfirmOptions) => Promise<boolean>) {
  const { t } = useTranslation(['sidebar', 'common']);
  const qc = useQueryClient();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const workspaceId = useWorkspaceStore((s) => s.current?.id ?? null);

  const pagesKey = workspaceId ? queryKeys.pages(workspaceId) : null;
  const stalePages = useCallback(() => pagesKey && qc.invalidateQueries({ queryKey: pagesKey }), [qc, pagesKey]);
  const staleTrash = useCallback(
    () => workspaceId && qc.invalidateQueries({ queryKey: queryKeys.trash(workspaceId) }),
    [qc, workspaceId],
  );

  const createPage = async (parentId?: string) => {
    if (!workspaceId) return null;
    const page = await createNewPage(workspaceId, parentId ? { title: '', parent_id: parentId } : { title: '' });
    await stalePages();
    navigate(`/app/page/${page.id}`);
    return page;
  };

  const createDatabase = async () => {
    if (!workspaceId) return;
    const db = await apiClient.createDatabase(workspaceId, t('common:untitledDatabase'));
    await stalePages();
    navigate(`/app/page/${db.page_id}`);
  };

  const duplicate = async (id: string) => {
    const copy = await apiClient.duplicatePage(id);
    await stalePages();
    navigate(`/app/page/${copy.id}`);
  };

  const toggleFavorite = async (pageId: string, isFavorite: boolean) => {
    try {
      if (isFavorite) await apiClient.removeFavorite(pageId);
      else await apiClient.addFavorite(pageId);
    } catch (error) {
      console.error('toggle favorite', error);
    }
    await qc.invalidateQueries({ queryKey: queryKeys.favorites() });
  };

  /** Refused (null) before any request when the drop changes nothing or makes a loop. */
  const move = async (draggedId: string, targetId: string, zone: DropZone) => {
    if (!pagesKey) return null;
    const pages = qc.getQueryData<Page[]>(pagesKey) ?? [];
    const plan = planDrop(pages, draggedId, targetId, zone);
    if (!plan) return null;
    qc.setQueryData<Page[]>(pagesKey, applyMove(pages, draggedId, plan));
    try {
      await apiClient.updatePage(draggedId, plan.changes);
    } catch {
      // The list read below shows the service's state.
    } finally {
      await stalePages();
    }
    return plan;
  };

  const remove = async (page: Pick<Page, 'id' | 'title'>) => {
    const title = page.title || t('untitled');
    if (useLayoutStore.getState().confirmBeforeDelete) {
      const ok = await confirm({
        title: t('trash.moveToTrash'),
        message: t('trash.moveToTrashMessage', { title }),
        confirmLabel: t('trash.moveToTrashConfirm'),
        cancelLabel: t('common:cancel'),
      });
      if (!ok) return;
    }
    removeRecentPage(page.id);
    const before = pagesKey ? qc.getQueryData<Page[]>(pagesKey) : undefined;
    if (pagesKey && before)
      qc.setQueryData<Page[]>(
        pagesKey,
        before.filter((p) => p.id !== page.id),
      );
    if (pathname === `/app/page/${page.id}`) navigate('/app');
    try {
      await apiClient.deletePage(page.id);
    } catch {
      if (pagesKey && before) qc.setQueryData(pagesKey, before);
      toast.error(t('trash.failedToDeletePage'));
      return;
    }
    void stalePages();
    void staleTrash();
    toast.info(
      t('trash.movedToTrash', { title }),
      {
        label: t('trash.undoRestore'),
        onClick: () => {
          void apiClient.restorePage(page.id).finally(() => {
            void stalePages();
            void staleTrash();
          });
        },
      },
      TRASHED_TOAST_MS,
    );
  };

  const isFavorite = (pageId: string) =>
    (qc.getQueryData<Favorite[]>(queryKeys.favorites()) ?? []).some((f) => f.page_id === pageId);

  return { createPage, createDatabase, duplicate, toggleFavorite, move, remove, isFavorite };
}
