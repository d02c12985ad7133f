// A picture put into a page offline, then more typing: the queue holds the upload and several
// snapshots of the page with the picture's local URL. The service comes back but fails one of
// those snapshots, so the replay stops between two of them, after the service already holds the
// picture under its own URL. The next run sends the rest: the service ends with everything typed
// and the picture once. The page's local shared copy is gone by then (as the clean-up of old
// copies leaves it), so nothing but the queue speaks for the offline side.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startAccountStack } from '../support/account.mjs';
import { badgeSays, signIn } from '../support/app.mjs';
import { nodesOf, TWO_PIXEL_PNG } from '../support/content.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';

const EMAIL = 'resumed@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const para = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });

let stack;
let service;
let workspace;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
});

after(async () => {
  await stack?.stop();
});

/** The page's content entries in the queue, oldest first. */
async function contentEntries(page, pageId) {
  const queue = await invokeNativeJson(page, 'get_sync_queue_entries');
  return queue.filter((e) => e.operation === 'updatePage' && e.entity_id === pageId && e.payload.includes('"content"'));
}

scenario(
  'a replay stopped between two snapshots of a page with an offline picture resumes with the picture once',
  () => stack?.page,
  async () => {
    const { page, devhost } = stack;
    const target = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Pictured' });
    await service.call('PATCH', `/api/v1/pages/${target.id}`, { content: { type: 'doc', content: [para('Hello')] } });
    const elsewhere = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Elsewhere' });

    await signIn(stack, EMAIL, PASSWORD);
    await page.goto(`${devhost.url}/app/page/${target.id}`);
    const editor = page.locator('.ProseMirror');
    await waitFor('the page online', async () => (await editor.innerText()).includes('Hello'));
    await waitFor('the page with its content in the local copy', async () =>
      JSON.stringify((await invokeNativeJson(page, 'get_cached_page', { page_id: target.id })).content ?? {}).includes(
        'Hello',
      ),
    );

    const away = await service.takeAway();
    await badgeSays(page, 'Offline');
    await editor.locator('p').first().click();
    await page.keyboard.press('End');
    const chooser = page.waitForEvent('filechooser');
    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent('open-media-picker', { detail: { type: 'image' } })),
    );
    await (await chooser).setFiles({ name: 'dots.png', mimeType: 'image/png', buffer: TWO_PIXEL_PNG });
    await editor.locator('img').waitFor();
    const localSrc = await editor.locator('img').getAttribute('src');

    // Each word goes into its own snapshot; a keystroke after the picture makes the first one.
    for (const word of ['one', 'two', 'three']) {
      await waitFor(
        `a snapshot with the picture and "${word}" in the queue`,
        async () => {
          const saved = (await contentEntries(page, target.id)).some(
            (e) => e.payload.includes(localSrc) && e.payload.includes(word),
          );
          if (!saved) {
            await editor.locator('p').first().click();
            await page.keyboard.press('End');
            await page.keyboard.type(` ${word}`);
            await sleep(1500);
          }
          return saved;
        },
        30000,
      );
    }
    const entries = await contentEntries(page, target.id);
    const firstPictured = entries.findIndex((e) => e.payload.includes(localSrc));
    assert.ok(entries.length - firstPictured >= 2, 'at least two snapshots carry the picture');

    // Away from the page, its local shared copy removed: only the queue holds the offline side.
    await page.goto(`${devhost.url}/app/page/${elsewhere.id}`);
    await page.getByTestId('new-page').waitFor();
    await page.evaluate((id) => {
      localStorage.removeItem(`ombry-yjs-access-${id}`);
      return new Promise((resolve, reject) => {
        const request = indexedDB.deleteDatabase(`ombry-page-${id}`);
        request.onsuccess = () => resolve(null);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error('the shared copy is still open'));
      });
    }, target.id);

    // The snapshots up to the first with the picture go through; the next one fails once.
    const path = `/api/v1/pages/${target.id}`;
    for (let i = 0; i <= firstPictured; i++)
      await service.call('POST', '/__test/faults', { method: 'PATCH', path, times: 1 });
    await service.call('POST', '/__test/faults', { method: 'PATCH', path, status: 503, times: 1 });
    await service.call('DELETE', `/__test/faults/${away.id}`);

    const stored = await waitFor(
      'everything typed on the service and an empty queue',
      async () => {
        if ((await invokeNative(page, 'get_sync_queue_count')) !== 0) return null;
        const full = await service.call('GET', path);
        return JSON.stringify(full.content ?? {}).includes('three') ? full.content : null;
      },
      60000,
    );
    assert.deepEqual(await service.call('GET', '/__test/faults'), [], 'the failing snapshot was tried');
    const images = nodesOf(stored, 'image');
    assert.equal(images.length, 1, `one picture on the service: ${JSON.stringify(stored)}`);
    assert.doesNotMatch(images[0].attrs.src, /__local|ombry-local/, 'under the service URL');
    const text = nodesOf(stored, 'text')
      .map((node) => node.text)
      .join('|');
    for (const word of ['Hello', 'one', 'two', 'three'])
      assert.equal(text.split(word).length - 1, 1, `"${word}" once in ${text}`);
  },
);
