// Text typed at once on a page, before its live collaboration has settled, is saved: offline into
// the local store and later to the service, online with a slow collaboration connection to the
// service and to a second browser, each once. A local collaborative copy holding text that the
// stored content lacks is saved once when the page opens.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, beforeEach } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { signIn } from '../support/app.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { openSecondBrowser, waitFor } from '../support/stack.mjs';

const EMAIL = 'early@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const STORED = { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Stored line' }] }] };
// Longer than the editor's seed wait, so the session settles on the wait and connects later.
const COLLAB_DELAY_MS = 3000;
// The editor's seed wait, with room: after it, nothing more is seeded.
const PAST_SEED_WAIT_MS = 2500;

let stack;
let service;
let workspace;
let second;

const count = (haystack, needle) => haystack.split(needle).length - 1;
const contentText = (page) => JSON.stringify(page?.content ?? null);
const servicePage = (id) => service.call('GET', `/api/v1/pages/${id}`);
const editorText = (page) => page.locator('.ProseMirror').innerText();

async function createPage(title, content) {
  const page = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title });
  if (content) await service.call('PATCH', `/api/v1/pages/${page.id}`, { content });
  return page.id;
}

/** Resolves once the page's collaboration socket has answered the service's first message. */
function collaborationSynced(page) {
  return new Promise((resolve) => {
    page.on('websocket', (ws) => {
      if (!ws.url().endsWith('/collab')) return;
      let received = false;
      ws.on('framereceived', () => (received = true));
      ws.on('framesent', () => received && resolve());
    });
  });
}

async function typeAtOnce(page, text) {
  await page.locator('.ProseMirror').click();
  await page.keyboard.type(text);
}

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  await signIn(stack, EMAIL, PASSWORD);
});

// A scenario that failed half-way leaves no faults behind for the next.
beforeEach(async () => {
  await service?.bringBack();
});

after(async () => {
  await stack?.stop();
});

scenario(
  'offline: a new page typed into at once is in the local store, and reaches the service once',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const startId = await createPage('Start page');
    await page.goto(`${stack.devhost.url}/app/page/${startId}`);
    await page.locator('.ProseMirror').waitFor();
    await service.takeAway();
    await service.takeAway('/collab');

    await page.keyboard.press('Control+n');
    await page.waitForURL((url) => url.pathname.startsWith('/app/page/') && !url.pathname.endsWith(startId));
    const localId = new URL(page.url()).pathname.split('/').pop();
    const text = 'Quick offline note';
    await typeAtOnce(page, text);
    // No further key: the text alone must be saved, well before the next one would have come.
    await waitFor(
      'the text in the local store',
      async () => contentText(await invokeNativeJson(page, 'get_cached_page', { page_id: localId })).includes(text),
      5000,
    );
    const queue = await invokeNativeJson(page, 'get_sync_queue_entries');
    assert.deepEqual(
      queue
        .filter((e) => e.entity_id === localId)
        .map((e) => e.operation)
        .slice(0, 1),
      ['createPage'],
    );
    assert.ok(queue.some((e) => e.entity_id === localId && e.operation === 'updatePage'));

    await service.bringBack();
    await waitFor('an empty queue', async () => (await invokeNative(page, 'get_sync_queue_count')) === 0, 30000);
    const pages = await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`);
    const holding = [];
    for (const p of pages) {
      const full = await servicePage(p.id);
      if (contentText(full).includes(text)) holding.push(full);
    }
    assert.equal(holding.length, 1, 'one page on the service holds the text');
    assert.equal(count(contentText(holding[0]), text), 1);
  },
);

for (const [name, stored] of [
  ['a new page', null],
  ['a page with stored content', STORED],
]) {
  scenario(
    `online with a slow collaboration connection, ${name}: the text typed at once reaches the service and a second browser once`,
    () => stack?.page,
    async () => {
      const { page } = stack;
      const text = `Typed before the live copy (${stored ? 'stored' : 'new'})`;
      const pageId = await createPage(`Slow ${name}`, stored);
      await service.call('POST', '/__test/faults', { path: '/collab', delay_ms: COLLAB_DELAY_MS });
      const synced = collaborationSynced(page);
      await page.goto(`${stack.devhost.url}/app/page/${pageId}`);
      await typeAtOnce(page, text);
      await waitFor('the text on the service', async () => contentText(await servicePage(pageId)).includes(text));
      await synced;
      await service.bringBack();

      if (!second) {
        second = await openSecondBrowser(stack);
        await signIn(second, EMAIL, PASSWORD);
      }
      await second.page.goto(`${stack.devhost.url}/app/page/${pageId}`);
      await waitFor('the text in the second browser', async () => (await editorText(second.page)).includes(text));
      await sleep(PAST_SEED_WAIT_MS);
      const saved = contentText(await servicePage(pageId));
      for (const [where, shown] of [
        ['first browser', await editorText(page)],
        ['second browser', await editorText(second.page)],
        ['service', saved],
      ]) {
        assert.equal(count(shown, text), 1, `${where}: the typed text once`);
        if (stored) assert.equal(count(shown, 'Stored line'), 1, `${where}: the stored line once`);
      }
      if (stored) assert.ok(saved.indexOf('Stored line') < saved.indexOf(text), 'the typing after the stored content');
    },
  );
}

scenario(
  'a local collaborative copy holding text that the stored content lacks is saved once when the page opens',
  () => stack?.page,
  async () => {
    const pageId = await createPage('Copy ahead', STORED);
    const text = ' and the unsaved end';
    // The first visit keeps its typing in the local copy only (no live connection); its save is
    // then undone on the service, as when it never arrived.
    await service.takeAway('/collab');
    const first = await stack.context.newPage();
    await first.goto(`${stack.devhost.url}/app/page/${pageId}`);
    await waitFor('the stored content seeded', async () => (await editorText(first)).includes('Stored line'));
    await first.locator('.ProseMirror').click();
    await first.keyboard.press('End');
    await first.keyboard.type(text);
    await waitFor('the first save', async () => contentText(await servicePage(pageId)).includes(text));
    await first.close();
    await service.bringBack();
    await service.call('PATCH', `/api/v1/pages/${pageId}`, { content: STORED });

    await service.call('DELETE', '/__test/requests');
    const again = await stack.context.newPage();
    await again.goto(`${stack.devhost.url}/app/page/${pageId}`);
    await waitFor('the copy saved to the service', async () => contentText(await servicePage(pageId)).includes(text));
    await sleep(PAST_SEED_WAIT_MS);
    const patches = (await service.call('GET', '/__test/requests')).filter(
      (r) => r.method === 'PATCH' && r.path === `/api/v1/pages/${pageId}`,
    );
    assert.equal(patches.length, 1, 'one save');
    const saved = contentText(await servicePage(pageId));
    assert.deepEqual([count(saved, 'Stored line'), count(saved, text)], [1, 1], saved);
    assert.equal(count(await editorText(again), 'Stored line'), 1);
    await again.close();
  },
);
