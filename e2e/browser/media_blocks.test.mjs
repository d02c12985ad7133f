// The editor's media blocks as a user meets them, on the devhost and the development service:
// pasted HTML, embeds whose addresses may not be framed, resizing an image, deleting an image's
// file once the image is gone (under a test clock), and YouTube addresses.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';

const EMAIL = 'media@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
// The address the application was built with; the browser sends it to the test's service.
const BUILT_API_URL = 'http://localhost:8080';
// The editor hands the stored content to live collaboration once that has settled (at most 2 s).
const COLLAB_SETTLE_MS = 2500;
const DELETION_DELAY_MS = 30_000;
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

let stack;
let service;
let workspace;

const p = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const servicePage = (id) => service.call('GET', `/api/v1/pages/${id}`);
const blocksOf = async (id) => (await servicePage(id)).content?.content ?? [];

async function createPage(title, content) {
  const page = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title });
  await service.call('PATCH', `/api/v1/pages/${page.id}`, { content: { type: 'doc', content } });
  return page.id;
}

async function uploadImage() {
  const form = new FormData();
  form.append('file', new Blob([PNG], { type: 'image/png' }), 'dot.png');
  const response = await fetch(`${stack.service.url}/api/v1/workspaces/${workspace.id}/files`, {
    method: 'POST',
    headers: { authorization: `Bearer ${service.token}` },
    body: form,
  });
  assert.equal(response.status < 300, true, await response.clone().text());
  return (await response.json()).id;
}

/** Opens a page and waits until its stored content is shown and live collaboration has settled. */
async function openPage(id, shown) {
  const { page } = stack;
  await page.goto(`${stack.devhost.url}/app/page/${id}`);
  await page.locator(shown).first().waitFor();
  await page.waitForTimeout(COLLAB_SETTLE_MS);
  await page.locator(shown).first().waitFor();
}

async function paste(html, text = '') {
  await stack.page.evaluate(
    ([h, t]) => {
      const data = new DataTransfer();
      if (h) data.setData('text/html', h);
      data.setData('text/plain', t);
      document
        .querySelector('.ProseMirror')
        .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [html, text],
  );
}

async function endOfPage() {
  await stack.page.locator('.ProseMirror p').last().click();
  await stack.page.keyboard.press('End');
}

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

scenario(
  'pasted HTML: a figure with data-width is a 60 % image, details/summary a toggle, an error callout has its icon',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const id = await createPage('Pasted', [p('Paste below')]);
    await openPage(id, '.ProseMirror p');
    await endOfPage();
    await paste(
      `<figure data-width="60%"><img src="${BUILT_API_URL}/api/v1/files/missing.png" alt="chart"><figcaption>Q3 chart</figcaption></figure>` +
        '<details data-toggle><summary>More</summary><p>Hidden text</p></details>' +
        '<div data-callout data-type="error"><div class="callout-content"><p>Broken</p></div></div>',
    );
    const editor = page.locator('.ProseMirror');
    await waitFor('the pasted image at 60 %', async () =>
      (await editor.locator('figure .qv-resizable-media').getAttribute('style'))?.includes('width: 60%'),
    );
    // The address does not load: the box says so and the node stays.
    await editor.getByText('Image not found').waitFor();
    assert.equal(await editor.locator('figure figcaption').innerText(), 'Q3 chart');
    assert.equal(await editor.locator('details[data-toggle] > .toggle-summary').innerText(), 'More');
    assert.equal(await editor.locator('.callout-error .callout-icon').innerText(), '🚨');
    await waitFor('the pasted blocks on the service', async () => {
      const blocks = await blocksOf(id);
      return (
        blocks.some((b) => b.type === 'image' && b.attrs.width === '60%' && b.attrs.caption === 'Q3 chart') &&
        blocks.some((b) => b.type === 'toggle' && b.attrs.summary === 'More') &&
        blocks.some((b) => b.type === 'callout' && b.attrs.type === 'error')
      );
    });
  },
);

scenario(
  'a javascript: embed never becomes a live iframe, stored or pasted; other pages run sandboxed',
  () => stack?.page,
  async () => {
    const { page } = stack;
    let dialogs = 0;
    page.on('dialog', (dialog) => {
      dialogs++;
      void dialog.dismiss();
    });
    const id = await createPage('Embeds', [
      p('Embeds'),
      { type: 'genericEmbed', attrs: { src: 'javascript:alert(document.domain)', title: 'Stored', width: '50%' } },
      {
        type: 'genericEmbed',
        attrs: { src: 'https://example.test/board', title: 'Board', width: '1000%; background: red' },
      },
    ]);
    await openPage(id, '.qv-embed');
    await endOfPage();
    await paste('<div data-embed><iframe src="javascript:parent.__framed = true"></iframe></div>');
    const editor = page.locator('.ProseMirror');
    await waitFor(
      'both javascript: embeds drawn',
      async () => (await editor.getByText('This address cannot be embedded').count()) === 2,
    );
    const frames = await editor
      .locator('iframe')
      .evaluateAll((list) => list.map((f) => ({ src: f.getAttribute('src'), sandbox: f.getAttribute('sandbox') })));
    assert.deepEqual(frames, [{ src: 'https://example.test/board', sandbox: '' }]);
    // A width that is not a 1-3 digit percentage is drawn at 100 %.
    assert.equal(
      await editor.locator('.qv-embed:has(iframe) .qv-resizable-media').evaluate((el) => el.style.width),
      '100%',
    );
    assert.equal(await page.evaluate(() => window.__framed ?? null), null);
    assert.equal(dialogs, 0);
  },
);

scenario(
  'resizing an image: +10 % of the editor gives 70 %, the left handle shrinks, widths stop at 10 and 100',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const fileId = await uploadImage();
    const id = await createPage('Resize', [
      p('Above'),
      { type: 'image', attrs: { src: `${BUILT_API_URL}/api/v1/files/${fileId}`, alt: 'dot.png', width: '60%' } },
      p('Below'),
    ]);
    await openPage(id, 'figure img.qv-image');
    const editor = page.locator('.ProseMirror');
    await editor.locator('figure img.qv-image').click();
    const badge = editor.locator('.qv-resize-badge');
    await badge.waitFor();
    assert.equal(await badge.innerText(), '60%');
    const width = (await editor.boundingBox()).width;
    const drag = async (handle, dx) => {
      const box = await editor.locator(`.qv-resize-handle--${handle}`).boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx / 2, y, { steps: 3 });
      await page.mouse.move(x + dx, y, { steps: 3 });
      await page.mouse.up();
    };
    const storedWidth = async () => (await blocksOf(id)).find((b) => b.type === 'image')?.attrs.width;

    await drag('right', width * 0.1);
    assert.equal(await badge.innerText(), '70%');
    await waitFor('70% on the service', async () => (await storedWidth()) === '70%');
    await drag('left', width * 0.1);
    assert.equal(await badge.innerText(), '60%');
    await drag('corner', width);
    assert.equal(await badge.innerText(), '100%');
    await drag('left', width * 2);
    assert.equal(await badge.innerText(), '10%');
    await waitFor('10% on the service', async () => (await storedWidth()) === '10%');
    assert.equal(await page.evaluate(() => document.body.style.cursor), '');
  },
);

scenario(
  'YouTube: t=1m30s starts at 90 s, a bare id plays, another host says "No video URL", a pasted link embeds',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const id = await createPage('Videos', [
      p('Videos'),
      { type: 'youtube', attrs: { src: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s' } },
      { type: 'youtube', attrs: { src: 'dQw4w9WgXcQ', width: 50 } },
      { type: 'youtube', attrs: { src: 'https://vimeo.com/76979871' } },
    ]);
    await openPage(id, '.qv-youtube-embed');
    const editor = page.locator('.ProseMirror');
    const sources = () =>
      editor.locator('.qv-youtube-embed iframe').evaluateAll((list) => list.map((f) => f.getAttribute('src')));
    assert.deepEqual(await sources(), [
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0&start=90',
      'https://www.youtube.com/embed/dQw4w9WgXcQ?modestbranding=1&rel=0',
    ]);
    assert.equal(await editor.locator('.qv-youtube-embed').nth(2).innerText(), 'No video URL');
    assert.equal(
      await editor
        .locator('.qv-youtube-embed .qv-resizable-media')
        .nth(1)
        .evaluate((el) => el.style.width),
      '50%',
    );

    await editor.locator('p', { hasText: 'Videos' }).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await paste('', 'https://youtu.be/aqz-KE-bpKQ?t=45');
    await waitFor('the pasted video', async () =>
      (await sources()).includes('https://www.youtube.com/embed/aqz-KE-bpKQ?modestbranding=1&rel=0&start=45'),
    );
    await waitFor('the pasted video on the service', async () =>
      (await blocksOf(id)).some((b) => b.type === 'youtube' && b.attrs.src === 'https://youtu.be/aqz-KE-bpKQ?t=45'),
    );
  },
);

// Last: the test clock stays installed in the browser context.
scenario(
  'deleting an image sends the file delete 30 s later; undo within the delay keeps the file',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const fileId = await uploadImage();
    const src = `${BUILT_API_URL}/api/v1/files/${fileId}`;
    const id = await createPage('Delete', [p('Above'), { type: 'image', attrs: { src, alt: 'dot.png' } }, p('Below')]);
    await page.clock.install();
    await openPage(id, 'figure img.qv-image');
    await service.call('DELETE', '/__test/requests');
    const fileDeletes = async () =>
      (await service.call('GET', '/__test/requests')).filter(
        (r) => r.method === 'DELETE' && r.path === `/api/v1/files/${fileId}`,
      ).length;
    const editor = page.locator('.ProseMirror');

    await editor.locator('figure img.qv-image').click();
    await editor.getByTitle('Delete image').click();
    await waitFor(
      'the image gone from the service copy',
      async () => !(await blocksOf(id)).some((b) => b.type === 'image'),
    );
    await page.clock.fastForward(DELETION_DELAY_MS - 5000);
    await page.keyboard.press('Control+z');
    await editor.locator('figure img.qv-image').waitFor();
    await page.clock.fastForward(DELETION_DELAY_MS);
    await waitFor('the image back on the service copy', async () =>
      (await blocksOf(id)).some((b) => b.type === 'image' && b.attrs.src === src),
    );
    assert.equal(await fileDeletes(), 0);

    await editor.locator('figure img.qv-image').click();
    await editor.getByTitle('Delete image').click();
    await editor.locator('figure img.qv-image').waitFor({ state: 'detached' });
    await page.clock.fastForward(DELETION_DELAY_MS - 1000);
    assert.equal(await fileDeletes(), 0);
    await page.clock.fastForward(2000);
    await waitFor('the file delete', async () => (await fileDeletes()) === 1);
    const gone = await fetch(`${stack.service.url}/api/v1/files/${fileId}`);
    assert.equal(gone.status, 404);
  },
);
