// The query cache of service replies and the keys under which screens keep them.
import { QueryClient } from '@tanstack/react-query';
import { followWindowFocus } from './windowFocus';
import { dropFramesOfCachedFailures } from './failureFrames';

export function createQueryClient(): QueryClient {
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: 60_000, retry: 1 } } });
  // For the client's whole life: it lives as long as the application.
  dropFramesOfCachedFailures(client.getQueryCache(), client.getMutationCache());
  return client;
}

export const queryClient = createQueryClient();
if (typeof window !== 'undefined') followWindowFocus();

/** The trash list is fresh for 30 s rather than the default minute. */
export const TRASH_STALE_TIME_MS = 30_000;

export const queryKeys = {
  pages: (workspaceId: string) => ['pages', workspaceId] as const,
  page: (pageId: string) => ['page', pageId] as const,
  favorites: () => ['favorites'] as const,
  comments: (pageId: string) => ['comments', pageId] as const,
  trash: (workspaceId: string) => ['trash', workspaceId] as const,
  workspaceMembers: (workspaceId: string) => ['workspace-members', workspaceId] as const,
  pageShares: (pageId: string) => ['page-shares', pageId] as const,
  notifications: () => ['notifications'] as const,
  workspaceInvitations: (workspaceId: string) => ['workspace-invitations', workspaceId] as const,
  workspaces: () => ['workspaces'] as const,
  pageMute: (pageId: string) => ['page-mute', pageId] as const,
  myPendingInvitations: () => ['my-pending-invitations'] as const,
  userPreferences: () => ['user-preferences'] as const,
  sharedWithMe: () => ['shared-with-me'] as const,
  sharedPage: (token: string) => ['shared-page', token] as const,
  search: (workspaceId: string, query: string) => ['search', workspaceId, query] as const,
};
