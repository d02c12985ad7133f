// A page holding content that this editor has no types for (a block, an inline node and a mark of a
// newer client), stored through the REST API and written straight into the page's shared document
// by that client, with a bold hard break beside it; and the same content arriving from that client
// while the page is open. The owner's window shows what it can, and after opening, editing and
// closing, the service's stored content and the shared document still hold every part of it. So
// do attributes that known types do not declare, and the public view, which reads the stored
// content without the shared document, draws what unknown blocks hold.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { startAccountStack } from '../support/account.mjs';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openSecondBrowser, outDir, waitFor } from '../support/stack.mjs';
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
let workspace;
let collabUrl;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  collabUrl = `${stack.service.url.replace(/^http/, 'ws')}/collab`;
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

const newPage = async (title, content) =>
  (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title, content })).id;
const stored = async (id) => (await service.call('GET', `/api/v1/pages/${id}`)).content;

/** The page's shared document as another client, for as long as `use` runs. */
async function withShared(id, use) {
  const shared = await openSharedDocument(collabUrl, id, service.token);
  try {
    const result = await use(shared);
    await shared.sent();
    return result;
  } finally {
    shared.close();
  }
}

async function openPage(id, showing) {
  const { page } = stack;
  await page.goto(`${stack.devhost.url}/app/page/${id}`);
  await page.locator('.ProseMirror').getByText(showing).waitFor();
  await page.waitForTimeout(SETTLE_MS);
  return page;
}

/** Types at the end of the first block. */
async function typeInFirst(page, words) {
  await page.locator('.ProseMirror > *').first().click();
  await page.keyboard.press('End');
  await page.keyboard.type(words);
}

async function closePage() {
  await stack.page.goto(`${stack.devhost.url}/app`);
  await stack.page.getByTestId('new-page').waitFor();
}

scenario(
  'content of a newer client is shown, and opening, editing and closing the page keeps all of it',
  () => stack?.page,
  async () => {
    const id = await newPage('Newer', NEWER);
    await withShared(id, (shared) => shared.write(NEWER));
    const page = await openPage(id, 'secret');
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
    assert.deepEqual(await stored(id), NEWER, 'opened and closed: the stored content is as it was');
    assert.deepEqual(await withShared(id, (s) => s.read()), NEWER, 'opened and closed: so is the shared document');

    await openPage(id, 'secret');
    await typeInFirst(page, ' and an edit');
    const edited = {
      ...NEWER,
      content: [{ type: 'paragraph', content: [text('known start and an edit')] }, ...NEWER.content.slice(1)],
    };
    await waitFor('the edit stored', async () => isDeepStrictEqual(await stored(id), edited), 20000);
    await closePage();
    assert.deepEqual(await stored(id), edited, 'edited and closed: the stored content holds everything and the edit');
    assert.deepEqual(await withShared(id, (s) => s.read()), edited, 'edited and closed: so does the shared document');
  },
);

scenario(
  'content of a newer client arriving while the page is open is shown, kept through typing and stored',
  () => stack?.page,
  async () => {
    const first = { type: 'paragraph', content: [text('open page')] };
    const id = await newPage('Open', { type: 'doc', content: [first] });
    const page = await openPage(id, 'open page');
    const arriving = NEWER.content.slice(1);
    await withShared(id, (shared) => shared.append(arriving));
    const editor = page.locator('.ProseMirror');
    await editor.locator('[data-kept-block="kanbanBoard"]').waitFor();
    assert.equal(await editor.locator('[data-kept-mark="spoiler"]').innerText(), 'secret');

    await typeInFirst(page, ' typed');
    const expected = {
      type: 'doc',
      content: [{ type: 'paragraph', content: [text('open page typed')] }, ...arriving],
    };
    await waitFor(
      'the arrival and the typing stored',
      async () => isDeepStrictEqual(await stored(id), expected),
      20000,
    );
    await closePage();
    assert.deepEqual(await stored(id), expected);
    assert.deepEqual(await withShared(id, (s) => s.read()), expected);
  },
);

scenario(
  'content of a newer client arriving while the user types: every key is taken, at the caret',
  () => stack?.page,
  async () => {
    const id = await newPage('Typing', { type: 'doc', content: [{ type: 'paragraph', content: [text('open page')] }] });
    const page = await openPage(id, 'open page');
    const editor = page.locator('.ProseMirror');
    const shared = await openSharedDocument(collabUrl, id, service.token);
    try {
      // The editor seeds the shared document from the stored content once it settles, which puts
      // its caret at the end: the caret is placed after that.
      await waitFor('the shared document seeded', async () => JSON.stringify(shared.read()).includes('open page'));
      await editor.locator('p').first().click();
      // The editor takes the click's caret a moment after the button comes up.
      await page.waitForTimeout(300);
      await page.keyboard.press('Home');
      for (let i = 0; i < 'open'.length; i++) await page.keyboard.press('ArrowRight');
      const caret = () => page.evaluate(() => [getSelection().anchorNode?.textContent, getSelection().anchorOffset]);
      assert.deepEqual(await caret(), ['open page', 4], 'the caret after "open"');
      // The editor is rebuilt with types for the names while the keys come.
      const typing = page.keyboard.type(' abcdefghijklmnopqrstuvwxyz', { delay: 30 });
      await page.waitForTimeout(250);
      shared.append(NEWER.content.slice(1));
      await typing;
      await editor.locator('[data-kept-block="kanbanBoard"]').waitFor();
      await page.keyboard.type(' more');
      await shared.sent();
    } finally {
      shared.close();
    }
    const words = 'open abcdefghijklmnopqrstuvwxyz more page';
    assert.equal(await editor.locator('p').first().innerText(), words);
    const expected = {
      type: 'doc',
      content: [{ type: 'paragraph', content: [text(words)] }, ...NEWER.content.slice(1)],
    };
    await waitFor('the typing stored', async () => isDeepStrictEqual(await stored(id), expected), 20000);
  },
);

// Attributes of another writer on known blocks, marks and inline nodes, and inside unknown blocks.
const ATTRIBUTED = {
  type: 'doc',
  content: [
    { type: 'paragraph', attrs: { textAlign: 'center', blockId: 'b1' }, content: [text('known start')] },
    {
      type: 'paragraph',
      content: [
        text('heavy', [{ type: 'bold', attrs: { weight: 700 } }]),
        { type: 'userMention', attrs: { userId: 'u1', userName: 'Ann', email: 'ann@example.org' } },
      ],
    },
    {
      type: 'kanbanBoard',
      attrs: { boardId: 'k1' },
      content: [{ type: 'lane', content: [{ type: 'paragraph', attrs: { blockId: 'c1' }, content: [text('card')] }] }],
    },
  ],
};

scenario(
  'attributes other writers gave known types are kept, in the public view and through an edit',
  () => stack?.page,
  async () => {
    const id = await newPage('Attributed', ATTRIBUTED);
    // The public view reads the stored content itself, without the shared document: the unknown
    // board is drawn with what it holds.
    const { token } = await service.call('POST', `/api/v1/pages/${id}/share-link`, {});
    const visitor = await openSecondBrowser(stack);
    await visitor.page.goto(`${stack.devhost.url}/shared/${token}`);
    const shown = visitor.page.locator('.ProseMirror');
    await shown.getByText('known start').waitFor();
    assert.equal(
      await shown.locator('[data-kept-block="kanbanBoard"] [data-kept-block="lane"]').getByText('card').count(),
      1,
    );
    assert.equal(await shown.getByText('heavy').count(), 1);
    await visitor.page.screenshot({ path: join(outDir, 'newer-content-public.png') });
    await visitor.context.close();
    assert.deepEqual(await stored(id), ATTRIBUTED, 'viewed: the stored content is as it was');

    const page = await openPage(id, 'known start');
    await typeInFirst(page, ' and an edit');
    const edited = {
      ...ATTRIBUTED,
      content: [
        { ...ATTRIBUTED.content[0], content: [text('known start and an edit')] },
        ...ATTRIBUTED.content.slice(1),
      ],
    };
    await waitFor('the edit stored', async () => isDeepStrictEqual(await stored(id), edited), 20000);
    await closePage();
    assert.deepEqual(await stored(id), edited, 'edited and closed: the stored content holds every attribute');
    assert.deepEqual(await withShared(id, (s) => s.read()), edited, 'edited and closed: so does the shared document');
  },
);
