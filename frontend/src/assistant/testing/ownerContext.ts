// The assistant's context for tests against a service: Ada, the owner of workspace "W", with no
// page open, acting through the given client.
import type { AssistantApi } from '../assistantApi';
import type { AssistantContext } from '../types';

export function ownerContext(
  workspaceId: string,
  api: AssistantApi,
  navigate: (route: string) => void = () => {},
): AssistantContext {
  return { workspaceId, workspaceName: 'W', userName: 'Ada', userRole: 'owner', pages: [], navigate, api };
}
