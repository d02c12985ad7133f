// A page holding content that this editor has no types for (a block, an inline node and a mark of a
// newer client), stored through the REST API and written straight into the page's shared document
// by that client, with a bold hard break beside it. The owner's window opens the page through live
// collaboration, shows what it can, and after opening, editing and closing, the service's stored
// content and the shared document still hold every part of it.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { outDir, startStack, waitFor } from '../support/stack.mjs';
import { openSharedDocument } from '../../frontend/src/editor/testing/sharedDocument.mjs';

const EMAIL = 'newer-content@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
// The editor settles (first sync, or its 2 s wait) before it reports anything.
const SETTLE_MS = 3000;

const text = (t, marks) => ({ type: 'text', text: t, ...(marks ? { marks } : {}) });
const NEWER = {
  type: 'doc',
  content: [
    { type: 'paragraph', content: [text('known start')] },
    {
      type: 'kanbanBoard',
      attrs: { lanes: ['todo', 'done'] },
      content: [{ type: 'lane', content: [{ type: 'paragraph', content: [text('card')] }] }],
    },
    {
      type: 'paragraph',
      content: [
        text('secret', [{ type: 'bold' }, { type: 'spoiler', attrs: { reveal: 'hover' } }]),
        { type: 'hardBreak', marks: [{ type: 'bold' }] },
        text('plain'),
        { type: 'emoji', attrs: { name: 'wave' } },
      ],
    },
  ],
};

let stack;
let service;
let pageId;
let collabUrl;

before(async () => {
  stack = await startStack();
  service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
  const workspaceId = (await service.call('GET', '/api/v1/workspaces'))[0].id;
  pageId = (await service.call('POST', `/api/v1/workspaces/${workspaceId}/pages`, { title: 'Newer', content: NEWER }))
    .id;
  collabUrl = `${stack.service.url.replace(/^http/, 'ws')}/collab`;
  const newer = await openSharedDocument(collabUrl, pageId, service.token);
  newer.write(NEWER);
  await newer.sent();
  newer.close();
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

const stored = async () => (await service.call('GET', `/api/v1/pages/${pageId}`)).content;
async function sharedNow() {
  const copy = await openSharedDocument(collabUrl, pageId, service.token);
  try {
    return copy.read();
  } finally {
    copy.close();
  }
}

async function openPage() {
  const { page } = stack;
  await page.goto(`${stack.devhost.url}/app/page/${pageId}`);
  await page.locator('.ProseMirror').getByText('secret').waitFor();
  await page.waitForTimeout(SETTLE_MS);
  return page;
}

async function closePage() {
  await stack.page.goto(`${stack.devhost.url}/app`);
  await stack.page.getByTestId('new-page').waitFor();
}

scenario(
  'content of a newer client is shown, and opening, editing and closing the page keeps all of it',
  () => stack?.page,
  async () => {
    const page = await openPage();
    const editor = page.locator('.ProseMirror');
    // What can be shown is shown: the known text, the card inside the unknown block, the named frames.
    assert.equal(await editor.locator('[data-kept-block="kanbanBoard"]').count(), 1);
    assert.equal(await editor.locator('[data-kept-block="lane"]').getByText('card').count(), 1);
    assert.equal(await editor.locator('[data-kept-mark="spoiler"]').innerText(), 'secret');
    assert.equal(await editor.locator('[data-kept-inline="emoji"]').count(), 1);
    assert.equal(await editor.locator('strong br').count(), 1, 'the hard break is bold');
    mkdirSync(outDir, { recursive: true });
    await page.screenshot({ path: join(outDir, 'newer-content.png') });

    await closePage();
    assert.deepEqual(await stored(), NEWER, 'opened and closed: the stored content is as it was');
    assert.deepEqual(await sharedNow(), NEWER, 'opened and closed: the shared document is as it was');

    await openPage();
    await editor.getByText('known start').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and an edit');
    const edited = {
      ...NEWER,
      content: [{ type: 'paragraph', content: [text('known start and an edit')] }, ...NEWER.content.slice(1)],
    };
    await waitFor('the edit stored', async () => isDeepStrictEqual(await stored(), edited), 20000);
    await closePage();
    assert.deepEqual(await stored(), edited, 'edited and closed: the stored content holds everything and the edit');
    assert.deepEqual(await sharedNow(), edited, 'edited and closed: so does the shared document');
  },
);
