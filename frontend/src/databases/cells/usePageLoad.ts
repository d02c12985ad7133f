// A linked page's record for the chips of page cells, shared through the query cache.
import { useQuery } from '@tanstack/react-query';
import { apiClient } from '../../api/client';
import type { Page } from '../../api/types';
import { queryKeys } from '../../app/queryClient';

export type PageLoad = { status: 'pending' } | { status: 'error' } | { status: 'success'; page: Page };

export function usePageLoad(pageId: string): PageLoad {
  const query = useQuery({ queryKey: queryKeys.page(pageId), queryFn: () => apiClient.getPage(pageId) });
  if (query.data) return { status: 'success', page: query.data };
  return { status: query.isError ? 'error' : 'pending' };
}
