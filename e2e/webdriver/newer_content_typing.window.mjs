// Typing in the real program window (ombry-desktop-test under WebKitWebDriver, Xvfb, against the
// development service) with the keyboard through the X server, while a newer client writes blocks
// this editor has no types for into the page: the editor is rebuilt with types for them in the
// middle of the typing, and every key lands where the caret was, also the keys typed after it.
// Pictures before the arrival and after the typing are kept in e2e/out/ (window-typing-*.png).
// Usage: node --test newer_content_typing.window.mjs, OMBRY_DESKTOP = the test build.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import { ServiceClient } from '../support/service.mjs';
import { openSharedDocument } from '../../frontend/src/editor/testing/sharedDocument.mjs';
import { realInput } from './real_input.mjs';
import { waitFor } from './webdriver.mjs';
import { keepPng, windowTest } from './window_cases.mjs';
import { openSignedInWindow, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const EMAIL = 'typing-newer@example.test';
const PASSWORD = 'Sturdy-Passw0rd-window';
const TYPED = ' abcdefghijklmnopqrstuvwxyz';
const NEWER_BLOCK = {
  type: 'kanbanBoard',
  attrs: { lanes: ['todo', 'done'] },
  content: [{ type: 'lane', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'card' }] }] }],
};

let service;
let client;
let home;
let driver;
let session;
let program;
let pageId;
let input;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  service = await startWindowService('typing');
  client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  const [workspace] = await client.call('GET', '/api/v1/workspaces');
  pageId = (
    await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
      title: 'Typed into',
      content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'open page' }] }] },
    })
  ).id;
  ({ home, driver, session, pid: program } = await openSignedInWindow(binary, service, EMAIL, PASSWORD));
  await session.setRect({ width: 1200, height: 800 });
  await session.navigate(`ombry://localhost/app/page/${pageId}`);
  await waitFor('the page in the editor', () =>
    session.execute(
      `return document.querySelector('[data-testid="editor"] .ProseMirror[contenteditable="true"] p')?.textContent === 'open page'`,
    ),
  );
  input = await realInput(session, program);
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

const firstParagraph = () =>
  session.execute(`return document.querySelector('[data-testid="editor"] .ProseMirror p')?.textContent ?? null`);

windowTest('keys typed while the editor takes on newly arrived types all land at the caret', async () => {
  const shared = await openSharedDocument(`${service.url.replace(/^http/, 'ws')}/collab`, pageId, client.token);
  try {
    // The editor seeds the shared document from the stored content once it settles.
    await waitFor('the shared document seeded', async () => JSON.stringify(shared.read()).includes('open page'));
    await input.click('[data-testid="editor"] .ProseMirror p');
    await sleep(300);
    input.key('Home');
    for (let i = 0; i < 'open'.length; i++) input.key('Right');
    const caret = await session.execute('return [getSelection().anchorNode?.textContent, getSelection().anchorOffset]');
    assert.deepEqual(caret, ['open page', 4], 'the caret after "open"');
    keepPng('typing-before', await session.screenshot());

    const typing = spawn('xdotool', ['type', '--delay', '40', TYPED], { stdio: 'ignore' });
    await sleep(300);
    shared.append([NEWER_BLOCK]);
    await once(typing, 'exit');
    await waitFor('the newer block shown', () =>
      session.execute(`return !!document.querySelector('[data-kept-block="kanbanBoard"]')`),
    );
    input.type(' more');
    const words = `open${TYPED} more page`;
    await waitFor('every key typed', async () => ((await firstParagraph()) === words ? true : null)).catch(
      async (error) => {
        throw new Error(`${error.message}: the paragraph reads "${await firstParagraph()}"`);
      },
    );
    keepPng('typing-after', await session.screenshot());
    await shared.sent();
    await waitFor('the typing in the shared document', async () =>
      JSON.stringify(shared.read()).includes(words) ? true : null,
    );
  } finally {
    shared.close();
  }
});
