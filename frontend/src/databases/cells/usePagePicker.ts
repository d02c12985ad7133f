// State and actions of the page picker: the workspace's pages, the search, the links being edited
// and the creation of a new page under the database.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { apiClient } from '../../api/client';
import { queryKeys } from '../../app/queryClient';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { pageIdsOf } from './cellRules';
import { linkPage, pickablePages, unlinkPage } from './pageLinks';

export function usePagePicker({
  value,
  onChange,
  databasePageId,
}: {
  value: unknown;
  onChange(value: unknown): void;
  databasePageId: string | null;
}) {
  const workspaceId = useWorkspaceStore((s) => s.current?.id ?? null);
  const qc = useQueryClient();
  const pagesQuery = useQuery({
    queryKey: queryKeys.pages(workspaceId ?? ''),
    queryFn: () => apiClient.listPages(workspaceId!),
    enabled: workspaceId !== null,
  });
  const [search, setSearch] = useState('');
  // The cell's value changes through onChange; the picker keeps its own copy while it is open.
  const [links, setLinks] = useState<string[]>(() => pageIdsOf(value));
  // Read by a creation that settles after later edits.
  const linksRef = useRef(links);
  const [creating, setCreating] = useState(false);
  const creatingRef = useRef(false);

  const listed = pickablePages(pagesQuery.data ?? [], links, search);

  const setCell = (next: string[] | null) => {
    linksRef.current = next ?? [];
    setLinks(linksRef.current);
    onChange(next);
  };
  const link = (pageId: string) => {
    setCell(linkPage(linksRef.current, pageId));
    setSearch('');
  };

  return {
    search,
    setSearch,
    links,
    listed,
    creating,
    canCreate: workspaceId !== null,
    link,
    unlink: (pageId: string) => setCell(unlinkPage(linksRef.current, pageId)),
    linkFirst: () => {
      if (listed.length > 0) link(listed[0].id);
    },
    async create() {
      if (creatingRef.current || workspaceId === null) return;
      creatingRef.current = true;
      setCreating(true);
      try {
        const page = await apiClient.createPage(workspaceId, {
          title: search || 'Untitled',
          parent_id: databasePageId,
        });
        void qc.invalidateQueries({ queryKey: queryKeys.pages(workspaceId) });
        link(page.id);
      } catch (error) {
        console.error('Failed to create page:', error);
      } finally {
        creatingRef.current = false;
        setCreating(false);
      }
    },
  };
}
