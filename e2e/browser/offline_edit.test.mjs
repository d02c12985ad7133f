// The road of one edit made offline, on the real native commands and the development service:
// sign in, cache the page list, lose the service, rename, get the service back, and see the rename
// on the service with the queue empty after one engine cycle. The sync badge follows each step.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';
import { badgeSays as badgeSaysOn, signIn } from '../support/app.mjs';

const EMAIL = 'road@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let workspace;
let pageId;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  pageId = (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Road notes' })).id;
});

after(async () => {
  await stack?.stop();
});

const badgeSays = (text) => badgeSaysOn(stack.page, text);

scenario(
  'a rename made offline reaches the service within one engine cycle',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, EMAIL, PASSWORD);
    await badgeSays('All synced');

    const pages = await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`);
    await invokeNative(page, 'cache_pages', { pages: JSON.stringify(pages) });
    const cached = await invokeNativeJson(page, 'get_cached_pages', { workspace_id: workspace.id });
    assert.ok(
      cached.some((p) => p.id === pageId),
      'the page list is in the local database',
    );

    await service.takeAway();
    await badgeSays('Offline');

    await invokeNative(page, 'update_page_locally', {
      page_id: pageId,
      params: JSON.stringify({ title: 'Renamed offline' }),
    });
    const queued = await invokeNativeJson(page, 'get_sync_queue_entries');
    assert.deepEqual(
      queued.map((e) => [e.operation, e.entity_id]),
      [['updatePage', pageId]],
    );
    await badgeSays('Offline (1 pending)');
    const local = await invokeNativeJson(page, 'get_cached_page', { page_id: pageId });
    assert.equal(local.title, 'Renamed offline');

    await service.bringBack();
    await waitFor(
      'the rename on the service',
      async () => (await service.call('GET', `/api/v1/pages/${pageId}`)).title === 'Renamed offline',
    );
    await waitFor('an empty queue', async () => (await invokeNative(page, 'get_sync_queue_count')) === 0);
    await badgeSays('All synced');
  },
);

scenario(
  "the browser's offline mode shows the offline banner until the network returns",
  () => stack?.page,
  async () => {
    const { page } = stack;
    const banner = page.getByText('You are offline. Changes will sync automatically when you reconnect.');
    await stack.context.setOffline(true);
    // Only the page loses the network: the native engine still reaches the service, so the badge,
    // which follows the engine's reports, is not checked here.
    await banner.waitFor({ state: 'visible' });
    await stack.context.setOffline(false);
    await banner.waitFor({ state: 'hidden' });
  },
);
