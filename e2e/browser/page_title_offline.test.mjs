// The offline rename through the page screen itself: the title typed while the service is away is
// saved into the local database and queued, and reaches the service once it is back.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { badgeSays, signIn } from '../support/app.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';

const EMAIL = 'title@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let pageId;

before(async () => {
  stack = await startStack();
  service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
  const [workspace] = await service.call('GET', '/api/v1/workspaces');
  pageId = (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Screen notes' })).id;
});

after(async () => {
  await stack?.stop();
});

scenario(
  'a title typed on the page screen while the service is away is synced when it returns',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, EMAIL, PASSWORD);
    await page.goto(`${stack.devhost.url}/app/page/${pageId}`);
    const title = page.locator('[data-testid="page-title"]');
    await waitFor('the page title on screen', async () => (await title.inputValue()) === 'Screen notes');
    await waitFor(
      'the page in the local database',
      async () => (await invokeNativeJson(page, 'get_cached_page', { page_id: pageId }))?.title === 'Screen notes',
    );

    await service.takeAway();
    await badgeSays(page, 'Offline');
    await title.fill('Typed offline');
    await waitFor('the queued rename', async () => {
      const queue = await invokeNativeJson(page, 'get_sync_queue_entries');
      return queue.some((e) => e.operation === 'updatePage' && e.entity_id === pageId);
    });
    assert.equal((await invokeNativeJson(page, 'get_cached_page', { page_id: pageId })).title, 'Typed offline');

    await service.bringBack();
    await waitFor(
      'the rename on the service',
      async () => (await service.call('GET', `/api/v1/pages/${pageId}`)).title === 'Typed offline',
    );
    await waitFor('an empty queue', async () => (await invokeNative(page, 'get_sync_queue_count')) === 0);
    await badgeSays(page, 'All synced');
  },
);
