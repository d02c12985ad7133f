// Database blocks inside a document, on the real service: two blocks of one database make one
// fetch, a block resizes between 120 and 1200 px, and only a database the service says is gone
// reads as deleted; a block that could not reach it offers a retry.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';

const EMAIL = 'blocks@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let workspace;
let db;
const fetches = [];

const block = (databaseId) => ({ type: 'databaseBlock', attrs: { databaseId } });

async function documentWith(title, blocks) {
  const page = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title });
  await service.call('PATCH', `/api/v1/pages/${page.id}`, {
    content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: title }] }, ...blocks] },
  });
  return page;
}

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  db = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Inventory' });
  await service.call('POST', `/api/v1/databases/${db.id}/properties`, { name: 'Name', type: 'text' });
  await service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells: {} });
  stack.page.on('request', (request) => {
    const path = new URL(request.url()).pathname;
    if (/^\/api\/v1\/databases\/[^/]+$/.test(path)) fetches.push(path);
  });
});

after(async () => {
  await stack?.stop();
});

scenario(
  'two blocks of one database fetch it once, and a block resizes between 120 and 1200 px',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const doc = await documentWith('Two blocks', [block(db.id), block(db.id)]);
    await signIn(stack, EMAIL, PASSWORD);
    await page.goto(`${stack.devhost.url}/app/page/${doc.id}`);
    await waitFor(
      'both blocks showing the database',
      async () => (await page.getByTestId('database-block').filter({ hasText: 'Inventory' }).count()) === 2,
    );
    await page.getByTestId('table-row').nth(1).waitFor();
    assert.deepEqual(fetches, [`/api/v1/databases/${db.id}`]);

    const body = page.getByTestId('database-block-body').first();
    const drag = async (dy) => {
      // The page's toolbar can push the bar below the window; a press there would reach nothing.
      await page.getByTestId('database-block-resize').first().scrollIntoViewIfNeeded();
      const bar = await page.getByTestId('database-block-resize').first().boundingBox();
      await page.mouse.move(bar.x + bar.width / 2, bar.y + bar.height / 2);
      await page.mouse.down();
      await page.mouse.move(bar.x + bar.width / 2, bar.y + bar.height / 2 + dy, { steps: 4 });
      await page.mouse.up();
    };
    // The height follows the pointer through a render React schedules, not within the event.
    const height = async () => (await body.boundingBox()).height;
    assert.equal(await height(), 420);
    await drag(-400);
    await waitFor('the block at 120 px', async () => (await height()) === 120);
    await drag(2000);
    await waitFor('the block at 1200 px', async () => (await height()) === 1200);
  },
);

scenario(
  'only a database the service says is gone reads as deleted; an unreachable one offers a retry',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const other = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Flaky' });
    await service.call('POST', `/api/v1/databases/${other.id}/properties`, { name: 'Name', type: 'text' });
    const doc = await documentWith('Broken blocks', [block('00000000-0000-4000-8000-000000000000'), block(other.id)]);
    await service.call('POST', '/__test/faults', { path: `/api/v1/databases/${other.id}`, status: 500 });
    await page.goto(`${stack.devhost.url}/app/page/${doc.id}`);
    const unavailable = page.getByTestId('database-block-unavailable');
    await waitFor('both blocks answered', async () => (await unavailable.count()) === 2);
    assert.equal(await unavailable.nth(0).getAttribute('data-reason'), 'missing');
    assert.match(await unavailable.nth(0).innerText(), /This database has been deleted\./);
    assert.equal(await unavailable.nth(1).getAttribute('data-reason'), 'failed');
    assert.doesNotMatch(await unavailable.nth(1).innerText(), /deleted/);
    await service.call('DELETE', '/__test/faults');
    await unavailable.nth(1).getByRole('button', { name: 'Retry' }).click();
    await page.getByTestId('database-block').filter({ hasText: 'Flaky' }).waitFor();
  },
);
