// The sidebar without the service, on the real native commands: the tree, the favourites and the
// search palette answer from the local copy, and a page made offline reaches the service later.
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';

const EMAIL = 'sidebar@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let workspace;
let pageId;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  pageId = (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Cached plan' })).id;
  await service.call('POST', `/api/v1/pages/${pageId}/favorite`);
});

after(async () => {
  await stack?.stop();
});

const treeRows = (page) => page.getByTestId('page-tree').getByTestId('tree-row');

scenario(
  'tree, favourites and search come from the local copy; a page made offline is sent later',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, EMAIL, PASSWORD);
    // One start online, as after any restart, puts the signed-in user into the local copy too.
    await page.reload();
    await treeRows(page).filter({ hasText: 'Cached plan' }).waitFor();
    await page.getByTestId('favorite-row').filter({ hasText: 'Cached plan' }).waitFor();
    const before = await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`);

    await service.takeAway();
    await page.reload();
    await treeRows(page).filter({ hasText: 'Cached plan' }).waitFor();
    await page.getByTestId('favorite-row').filter({ hasText: 'Cached plan' }).waitFor();

    await page.keyboard.press('Control+K');
    await page.getByTestId('search-input').fill('Cached');
    await page.getByTestId('search-row').filter({ hasText: 'Cached plan' }).waitFor();
    await page.keyboard.press('Escape');

    const rowsBefore = await treeRows(page).count();
    await page.getByTestId('new-page').click();
    await page.waitForURL(/\/app\/page\//);
    await waitFor('the new page in the tree', async () => (await treeRows(page).count()) === rowsBefore + 1);

    await service.bringBack();
    await waitFor(
      'the new page on the service',
      async () => (await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`)).length === before.length + 1,
      30000,
    );
  },
);
