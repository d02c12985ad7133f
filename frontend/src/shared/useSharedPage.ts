// The page behind a share link, and its database record for a database page. Read only.
import { useQuery } from '@tanstack/react-query';
import { apiClient } from '../api';
import { queryKeys } from '../app/queryClient';
import { useAuthStore } from '../stores/authStore';

export function useSharedPage(token: string) {
  const signedIn = useAuthStore((s) => s.user !== null);
  const page = useQuery({
    queryKey: queryKeys.sharedPage(token),
    queryFn: () => apiClient.getSharedPage(token),
    retry: false,
  });
  const isDatabase = page.data?.page_type === 'database';
  const database = useQuery({
    queryKey: ['shared-page-database', token],
    queryFn: () => apiClient.getSharedPageDatabase(token),
    enabled: isDatabase,
    retry: false,
  });
  return {
    signedIn,
    loading: page.isPending,
    page: page.data ?? null,
    isDatabase,
    database: database.data ?? null,
  };
}
