// Data and actions of the workspace home.
import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { apiClient } from '../api';
import { createNewPage } from '../pages/newPage';
import { queryKeys } from '../app/queryClient';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { recentPages, rootPages } from './homeRules';

export function useWorkspaceHome() {
  const { t } = useTranslation('common');
  const navigate = useNavigate();
  const workspace = useWorkspaceStore((s) => s.current);
  const pages = useQuery({
    queryKey: queryKeys.pages(workspace?.id ?? ''),
    queryFn: () => apiClient.listPages(workspace!.id),
    enabled: workspace !== null,
  });
  const list = pages.data ?? [];

  // The page lists are not marked stale here: the new page shows when they are next read.
  const newPage = async () => {
    if (!workspace) return;
    try {
      const page = await createNewPage(workspace.id, { title: '' });
      navigate(`/app/page/${page.id}`);
    } catch (error) {
      console.error('[home] page not created:', error);
    }
  };
  const newDatabase = async () => {
    if (!workspace) return;
    try {
      const database = await apiClient.createDatabase(workspace.id, t('untitledDatabase'));
      navigate(`/app/page/${database.page_id}`);
    } catch (error) {
      console.error('[home] database not created:', error);
    }
  };

  return {
    workspace,
    loaded: pages.isSuccess,
    count: list.length,
    recent: recentPages(list),
    roots: rootPages(list),
    open: (id: string) => navigate(`/app/page/${id}`),
    newPage,
    newDatabase,
  };
}
