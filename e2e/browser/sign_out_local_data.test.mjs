// Signing out on the real native store: queued changes that cannot be sent keep the user signed in
// unless they choose to lose them; afterwards nothing of theirs is left for the next user, offline
// or online, and nothing of theirs is replayed with the next user's sign-in.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';

const PASSWORD = 'Sturdy-Passw0rd-e2e';
const FIRST = 'first-user@example.test';
const SECOND = 'second-user@example.test';

let stack;
let first;
let second;
let firstWorkspace;

before(async () => {
  stack = await startStack();
  first = new ServiceClient(stack.service.url);
  second = new ServiceClient(stack.service.url);
  await first.register(FIRST, PASSWORD);
  await second.register(SECOND, PASSWORD);
  firstWorkspace = (await first.call('GET', '/api/v1/workspaces'))[0].id;
  await first.call('POST', `/api/v1/workspaces/${firstWorkspace}/pages`, { title: 'First user diary' });
  const [own] = await second.call('GET', '/api/v1/workspaces');
  await second.call('POST', `/api/v1/workspaces/${own.id}/pages`, { title: 'Second user notes' });
});

after(async () => {
  await stack?.stop();
});

const treeRows = (page) => page.getByTestId('page-tree').getByTestId('tree-row');

scenario(
  'sign-out asks before dropping unsent changes, then leaves nothing for the next user',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, FIRST, PASSWORD);
    await page.reload();
    await treeRows(page).filter({ hasText: 'First user diary' }).waitFor();
    const onService = (await first.call('GET', `/api/v1/workspaces/${firstWorkspace}/pages`)).length;

    // A page made while the service is away stays queued.
    await first.takeAway();
    await page.getByTestId('new-page').click();
    await page.waitForURL(/\/app\/page\//);
    await waitFor('the queued page', async () => Number(await invokeNative(page, 'get_sync_queue_count')) > 0);

    await page.getByTestId('logout').click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Unsynced changes').waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.match(new URL(page.url()).pathname, /^\/app/);
    assert.ok(Number(await invokeNative(page, 'get_sync_queue_count')) > 0, 'staying keeps the queue');

    await page.getByTestId('logout').click();
    await dialog.getByRole('button', { name: 'Sign out anyway' }).click();
    await page.waitForURL(/\/login$/);
    // On a failure the message names what was left, which says who wrote it.
    assert.equal(
      Number(await invokeNative(page, 'get_sync_queue_count')),
      0,
      `left queued: ${JSON.stringify(await invokeNativeJson(page, 'get_sync_queue_entries', {}))}`,
    );
    assert.deepEqual(await invokeNativeJson(page, 'get_cached_pages', { workspace_id: firstWorkspace }), []);
    assert.equal(
      await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('ombry-yjs-access-')).length),
      0,
    );

    await first.bringBack();
    await signIn(stack, SECOND, PASSWORD);
    await page.reload();
    await treeRows(page).filter({ hasText: 'Second user notes' }).waitFor();
    await second.takeAway();
    await page.reload();
    await treeRows(page).filter({ hasText: 'Second user notes' }).waitFor();
    assert.equal(await treeRows(page).filter({ hasText: 'First user diary' }).count(), 0);
    assert.equal(await page.getByText('First user diary').count(), 0);
    await second.bringBack();
    await page.waitForTimeout(1500);
    assert.equal(
      (await first.call('GET', `/api/v1/workspaces/${firstWorkspace}/pages`)).length,
      onService,
      'the dropped page is never sent',
    );
  },
);
