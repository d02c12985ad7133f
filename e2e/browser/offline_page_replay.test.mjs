// A page written entirely offline, on the real native commands and the development service: made
// with the sidebar's button, an image uploaded and a mention of another page made offline. Once
// the service is back, the service holds the page with its content, the image under the service's
// URL and the mention under the service's id, and another device shows the same.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startAccountStack } from '../support/account.mjs';
import { badgeSays, signIn } from '../support/app.mjs';
import { nodesOf, TWO_PIXEL_PNG } from '../support/content.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { launchBrowser, routeToService, startDevhost, waitFor } from '../support/stack.mjs';

const EMAIL = 'replay@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let workspace;
let other;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
});

after(async () => {
  await other?.context.close().catch(() => {});
  await other?.devhost.stop();
  await stack?.stop();
});

/** Makes a page with the sidebar's button and names it; answers its id from the address. */
async function newPage(page, title) {
  const before = page.url();
  await page.getByTestId('new-page').click();
  await page.waitForURL((url) => url.href !== before && /\/app\/page\//.test(url.href));
  const id = decodeURIComponent(new URL(page.url()).pathname.split('/').pop());
  await page.locator('[data-testid="page-title"]').fill(title);
  return id;
}

scenario(
  'a page written offline reaches the service with its image and mention mapped',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, EMAIL, PASSWORD);
    // One start online, as after any restart, puts the signed-in user into the local copy too.
    await page.reload();
    await page.getByTestId('new-page').waitFor();

    await service.takeAway();
    await badgeSays(page, 'Offline');

    const mentionedId = await newPage(page, 'Mentioned offline');
    const writtenId = await newPage(page, 'Written offline');
    const editor = page.locator('.ProseMirror');
    await editor.click();
    await page.keyboard.type('Hello offline');

    // The mention goes in as a paste of its chip, as copying it from another page would.
    await page.evaluate((id) => {
      const data = new DataTransfer();
      data.setData('text/html', `<p><span data-type="page-mention" data-page-id="${id}">📄</span> see above</p>`);
      document
        .querySelector('.ProseMirror')
        .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, mentionedId);
    await editor.locator(`[data-page-id="${mentionedId}"]`).waitFor();

    const chooser = page.waitForEvent('filechooser');
    await page.evaluate(() =>
      window.dispatchEvent(new CustomEvent('open-media-picker', { detail: { type: 'image' } })),
    );
    await (await chooser).setFiles({ name: 'dots.png', mimeType: 'image/png', buffer: TWO_PIXEL_PNG });
    await editor.locator('img').waitFor();
    const localSrc = await editor.locator('img').getAttribute('src');
    assert.match(localSrc, /\/__local\//, 'the image is shown from the local file cache');

    // The editor reports changes only once its collaboration has settled (or given up, offline);
    // a later keystroke then saves the whole document.
    await waitFor(
      'the content with the image and the mention in the queue',
      async () => {
        const queue = await invokeNativeJson(page, 'get_sync_queue_entries');
        const saved = queue.some(
          (e) =>
            e.operation === 'updatePage' &&
            e.entity_id === writtenId &&
            e.payload.includes(mentionedId) &&
            e.payload.includes(localSrc),
        );
        if (!saved) {
          await editor.locator('p').first().click();
          await page.keyboard.press('End');
          await page.keyboard.type('.');
          await sleep(1500);
        }
        return saved;
      },
      30000,
    );
    const local = await invokeNativeJson(page, 'get_cached_page', { page_id: writtenId });
    assert.equal(local.title, 'Written offline');

    await service.bringBack();
    const onService = await waitFor(
      'the written page with its content on the service',
      async () => {
        const pages = await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`);
        const written = pages.find((p) => p.title === 'Written offline');
        const mentioned = pages.find((p) => p.title === 'Mentioned offline');
        if (!written || !mentioned) return null;
        const full = await service.call('GET', `/api/v1/pages/${written.id}`);
        const text = JSON.stringify(full.content ?? {});
        return text.includes('Hello offline') && text.includes('pageMention') && text.includes('image')
          ? { page: full, mentioned }
          : null;
      },
      30000,
    );
    await waitFor('an empty queue', async () => (await invokeNative(page, 'get_sync_queue_count')) === 0, 30000);

    const content = onService.page.content;
    const [image] = nodesOf(content, 'image');
    const [mention] = nodesOf(content, 'pageMention');
    assert.notEqual(onService.page.id, writtenId, 'the service gave the page its own id');
    assert.equal(mention.attrs.pageId, onService.mentioned.id, 'the mention names the service id');
    assert.doesNotMatch(image.attrs.src, /__local|ombry-local/, 'no local URL reached the service');
    const fileId = image.attrs.src.split('/').pop();
    const file = await fetch(`${stack.service.url}/api/v1/files/${fileId}`, {
      headers: { authorization: `Bearer ${service.token}` },
    });
    assert.equal(file.status, 200, `the image URL ${image.attrs.src} names the uploaded file`);
    assert.deepEqual(Buffer.from(await file.arrayBuffer()), TWO_PIXEL_PNG);

    // The open editor now carries the service URL too, so its next save sends no local one.
    await waitFor(
      'the open editor to show the service URL',
      async () => (await editor.locator('img').getAttribute('src')) === image.attrs.src,
    );
    // Reopened offline, the page still shows what was written.
    await service.takeAway();
    await page.reload();
    await waitFor('the content from the local copy', async () => (await editor.innerText()).includes('Hello offline'));
    await service.bringBack();

    // Another device: its own browser profile and its own native side.
    const dir = join(stack.root, 'second');
    mkdirSync(join(dir, 'browser'), { recursive: true });
    mkdirSync(join(dir, 'devhost'), { recursive: true });
    other = { devhost: await startDevhost(join(dir, 'devhost'), stack.service.url) };
    other.context = await launchBrowser(join(dir, 'browser'));
    await routeToService(other.context, () => stack.service.url);
    const second = other.context.pages()[0] ?? (await other.context.newPage());
    await signIn({ page: second, devhost: other.devhost }, EMAIL, PASSWORD);
    await second.goto(`${other.devhost.url}/app/page/${onService.page.id}`);
    const secondEditor = second.locator('.ProseMirror');
    await waitFor('the written content on the second device', async () =>
      (await secondEditor.innerText()).includes('Hello offline'),
    );
    assert.equal(await secondEditor.locator('img').getAttribute('src'), image.attrs.src);
    assert.equal(
      await secondEditor.locator('[data-type="page-mention"]').getAttribute('data-page-id'),
      onService.mentioned.id,
    );
  },
);
