// Editors that are gone from the screen are gone from memory: after leaving a page and coming back,
// opening other pages in turn, or closing the peek panel, full collections leave no more live
// editor instances than the screen shows, with the service answering and with its reads failing.
// Editors are counted in the page's heap through the browser's debugging protocol.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';

const EMAIL = 'release@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const ROUNDS = 6;
const paragraph = (text) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

let stack;
let service;
let workspace;
let home;
let others;
let countEditors;

const createPage = async (title) =>
  (
    await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
      title,
      content: paragraph(`${title} text`),
    })
  ).id;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  home = await createPage('Home notes');
  others = [];
  for (let i = 1; i <= ROUNDS; ++i) others.push(await createPage(`Other ${i}`));
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

/**
 * Counts the live editor instances after full collections: every object whose prototype is the
 * shown editor's. The counting array is released at once, so it keeps nothing itself.
 */
async function editorCounter(page) {
  const cdp = await page.context().newCDPSession(page);
  const group = 'editor-count';
  const { result: prototype } = await cdp.send('Runtime.evaluate', {
    expression: "Object.getPrototypeOf(document.querySelector('.ProseMirror').editor)",
    objectGroup: group,
  });
  assert.ok(prototype.objectId, 'the shown editor is reachable from its element');
  return async () => {
    for (let i = 0; i < 3; ++i) await cdp.send('HeapProfiler.collectGarbage');
    const { objects } = await cdp.send('Runtime.queryObjects', {
      prototypeObjectId: prototype.objectId,
      objectGroup: group,
    });
    try {
      const { result } = await cdp.send('Runtime.callFunctionOn', {
        objectId: objects.objectId,
        functionDeclaration: 'function () { return this.length; }',
        returnByValue: true,
      });
      return result.value;
    } finally {
      await cdp.send('Runtime.releaseObject', { objectId: objects.objectId });
    }
  };
}

/**
 * A fresh start of the application on the home page, so that nothing an earlier scenario left
 * in the heap counts; returns the number of editors that showing the page takes.
 */
async function startOnHome(page) {
  await page.goto(`${stack.devhost.url}/app/page/${home}`);
  await page.locator(`[data-page-id="${home}"] .ProseMirror`).filter({ hasText: 'text' }).waitFor();
  countEditors = await editorCounter(page);
  return countEditors();
}

/** Clicks the page in the sidebar's tree and waits for its text in the editor. */
async function openFromTree(page, id) {
  await page.getByTestId('page-tree').locator(`[data-testid="tree-row"][data-page-id="${id}"]`).click();
  await page.locator(`[data-page-id="${id}"] .ProseMirror`).filter({ hasText: 'text' }).waitFor();
}

/** Waits until no more editors live than `most`; a failure gives the last count. */
async function expectAtMost(most, what) {
  let last;
  try {
    await waitFor(`at most ${most} live editors ${what}`, async () => (last = await countEditors()) <= most);
  } catch (error) {
    throw new Error(`${last} live editors ${what}, expected at most ${most}`, { cause: error });
  }
}

scenario(
  'pages opened in turn keep no editor once they are left',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const shown = await startOnHome(page);
    for (const id of others) {
      await openFromTree(page, id);
      await openFromTree(page, home);
    }
    await expectAtMost(shown, `after ${ROUNDS} other pages were opened and left`);
  },
);

scenario(
  'closing the peek panel lets its editor go',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const shown = await startOnHome(page);
    for (let i = 0; i < ROUNDS; ++i) {
      await page.evaluate(
        (pageId) => window.dispatchEvent(new CustomEvent('peek-page', { detail: { pageId } })),
        others[0],
      );
      await page.getByTestId('peek-editor').locator('.ProseMirror').filter({ hasText: 'text' }).waitFor();
      await page.keyboard.press('Escape');
      await page.getByTestId('peek-panel').waitFor({ state: 'detached' });
    }
    await expectAtMost(shown, `after the peek panel was opened and closed ${ROUNDS} times`);
  },
);

scenario(
  'a page left and opened again while the service drops every read keeps no editor of earlier visits',
  () => stack?.page,
  async () => {
    const { page } = stack;
    // Opened once while the service answers, so that the local copy holds its content.
    await startOnHome(page);
    await openFromTree(page, others[0]);
    await service.takeAway();
    try {
      const shown = await startOnHome(page);
      for (let i = 0; i < ROUNDS; ++i) {
        await openFromTree(page, others[0]);
        await openFromTree(page, home);
      }
      await expectAtMost(shown, `after ${ROUNDS} returns with failing reads`);
    } finally {
      await service.bringBack();
    }
  },
);
