// The part of the service client that the assistant uses, so that tests can hand it a client of
// their own; the application's shared client is loaded only when a tool first needs it.
import type { ServerApiClient } from '../api/serverApiClient';

export type AssistantApi = Pick<
  ServerApiClient,
  | 'listPages'
  | 'searchPages'
  | 'createPage'
  | 'getPage'
  | 'updatePage'
  | 'deletePage'
  | 'duplicatePage'
  | 'addFavorite'
  | 'removeFavorite'
  | 'lockPage'
  | 'unlockPage'
  | 'listDatabases'
  | 'createDatabase'
  | 'getDatabase'
  | 'getDatabaseByPage'
  | 'listProperties'
  | 'createProperty'
  | 'updateProperty'
  | 'deleteProperty'
  | 'listRows'
  | 'createRow'
  | 'updateRow'
  | 'deleteRow'
  | 'listViews'
  | 'createView'
  | 'updateView'
  | 'deleteView'
  | 'aiChat'
>;

/** The client of a context, else the shared one. */
export async function assistantApi(given?: AssistantApi): Promise<AssistantApi> {
  if (given) return given;
  const { apiClient } = await import('../api/client');
  return apiClient;
}
