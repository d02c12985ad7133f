// The service reads of the page screen. They are made here, away from the screen's hook: the query
// cache keeps a read's function after the screen has gone, and a function made inside the hook
// would keep all of the hook's scope with it (the page's editor, its live connection and document).
import { queryOptions } from '@tanstack/react-query';
import { apiClient } from '../api';
import { queryKeys } from '../app/queryClient';

export const pageRead = (pageId: string) =>
  queryOptions({ queryKey: queryKeys.page(pageId), queryFn: () => apiClient.getPage(pageId), enabled: !!pageId });

export const favoritesRead = () =>
  queryOptions({ queryKey: queryKeys.favorites(), queryFn: () => apiClient.listFavorites() });

export const pageMuteRead = (pageId: string) =>
  queryOptions({
    queryKey: queryKeys.pageMute(pageId),
    queryFn: () => apiClient.getPageMuteStatus(pageId),
    enabled: !!pageId,
    retry: false,
  });

export const preferencesRead = () =>
  queryOptions({
    queryKey: queryKeys.userPreferences(),
    queryFn: () => apiClient.getUserPreferences(),
    staleTime: Infinity,
    retry: false,
  });
