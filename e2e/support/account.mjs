// The start of most browser suites: a fresh stack and a service client signed up as one account,
// with that account's first workspace (the one registration makes).
import { ServiceClient } from './service.mjs';
import { startStack } from './stack.mjs';

export async function startAccountStack(email, password) {
  const stack = await startStack();
  const service = new ServiceClient(stack.service.url);
  const { user } = await service.register(email, password);
  const [workspace] = await service.call('GET', '/api/v1/workspaces');
  return { stack, service, userId: user.id, workspace };
}
