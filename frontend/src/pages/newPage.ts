// A page made by this user from the sidebar, the home screen, Ctrl+N or the editor: created with
// the fields the service and the offline queue know, then given the width the user chose for new
// pages in the settings. Called from the interface's own code, on the page's thread.
import { apiClient } from '../api/client';
import type { CreatePageParams, Page } from '../api/types';
import { useLayoutStore } from '../stores/layoutStore';
import { widthToSet } from './pageRules';

/**
 * Creates the page; a width that cannot be set afterwards leaves the page as created (it is still
 * there to write in) and is reported in the console.
 */
export async function createNewPage(workspaceId: string, params: CreatePageParams): Promise<Page> {
  const page = await apiClient.createPage(workspaceId, params);
  const width = widthToSet(page.page_width, useLayoutStore.getState().defaultPageWidth);
  if (!width) return page;
  try {
    return await apiClient.updatePage(page.id, { page_width: width });
  } catch (error) {
    console.error('Failed to give the new page its default width:', error);
    return page;
  }
}
