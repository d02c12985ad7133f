// `sync-status` events of the native engine reach the page, and the badge walks through the states:
// offline with a pending change, syncing, a failed replay (error, with Retry), synced.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { badgeSays, signIn, syncBadge } from '../support/app.mjs';
import { invokeNative } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';

const EMAIL = 'badge@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let pageId;
let workspace;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  pageId = (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Badge page' })).id;
});

after(async () => {
  await stack?.stop();
});

/** Every label the badge shows from now on, in order, recorded in the page. */
async function recordBadge(page) {
  await page.evaluate(() => {
    const button = document.querySelector('[data-testid="sync-dot"]').parentElement;
    const seen = [];
    const note = () => {
      const label = `${button.innerText.trim()}|${button.querySelector('[data-testid="sync-dot"]').dataset.colour}`;
      if (seen[seen.length - 1] !== label) seen.push(label);
    };
    note();
    new MutationObserver(note).observe(button, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
    window.__badgeHistory = seen;
  });
  return () => page.evaluate(() => [...window.__badgeHistory]);
}

function inOrder(history, expected) {
  let at = 0;
  for (const entry of history) if (entry === expected[at]) at += 1;
  return at === expected.length;
}

scenario(
  'the badge follows the engine through offline, syncing, error and synced',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, EMAIL, PASSWORD);
    await badgeSays(page, 'All synced');
    const pages = await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`);
    await invokeNative(page, 'cache_pages', { pages: JSON.stringify(pages) });
    const history = await recordBadge(page);

    const away = await service.takeAway();
    await badgeSays(page, 'Offline');
    await invokeNative(page, 'update_page_locally', {
      page_id: pageId,
      params: JSON.stringify({ title: 'Badge rename' }),
    });
    await badgeSays(page, 'Offline (1 pending)');

    // The service is back but refuses the edit: the replay leaves the entry, the engine reports an error.
    // The refusal is in place before the service comes back, so no cycle can slip the edit through.
    await service.call('POST', '/__test/faults', { path: `/api/v1/pages/${pageId}`, method: 'PATCH', status: 503 });
    await service.call('DELETE', `/__test/faults/${away.id}`);
    await badgeSays(page, 'Sync error');
    await syncBadge(page).click();
    await page.getByTestId('sync-detail').getByText('1 changes waiting to sync').waitFor();
    await page.getByTestId('sync-detail').getByRole('button', { name: 'Retry' }).waitFor();

    await service.bringBack();
    await waitFor(
      'the rename on the service',
      async () => (await service.call('GET', `/api/v1/pages/${pageId}`)).title === 'Badge rename',
    );
    await badgeSays(page, 'All synced');

    const seen = await history();
    const expected = [
      'All synced|green',
      'Offline|grey',
      'Offline (1 pending)|grey',
      '1 changes syncing...|amber',
      'Sync error|red',
      'All synced|green',
    ];
    assert.ok(
      inOrder(seen, expected),
      `badge history ${JSON.stringify(seen)} should pass through ${JSON.stringify(expected)}`,
    );
  },
);
