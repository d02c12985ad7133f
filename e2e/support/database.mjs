// The start of every database suite: a fresh stack and an account that owns one database.
import { startAccountStack } from './account.mjs';

/** A stack, its service client signed up as `email`, and a database titled `title` in the first
 * workspace; `prop(name, type, config)` adds a property to it on the service. */
export async function startDatabaseStack(email, password, title) {
  const { stack, service, workspace } = await startAccountStack(email, password);
  const db = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title });
  const prop = (name, type, config = {}) =>
    service.call('POST', `/api/v1/databases/${db.id}/properties`, { name, type, config });
  return { stack, service, workspace, db, prop };
}
