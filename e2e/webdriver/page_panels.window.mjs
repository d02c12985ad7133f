// The page's side panels in the real program window (ombry-desktop-test under WebKitWebDriver,
// Xvfb) against the development service, pressed with the real mouse and typed with the real
// keyboard through the X server: the first press of Comments opens the panel, whose items can be
// seen, and a comment typed right after the press, without a click into its field, reaches the
// service, as does one typed after a click there. Usage: node --test page_panels.window.mjs,
// OMBRY_DESKTOP = the test build.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ServiceClient } from '../support/service.mjs';
import { expectMenuItemsVisibleInWindow } from '../support/visibility.mjs';
import { realInput } from './real_input.mjs';
import { waitFor } from './webdriver.mjs';
import { keepPng, windowTest as windowCase } from './window_cases.mjs';
import { openSignedInWindow, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const EMAIL = 'panels-window@example.test';
const PASSWORD = 'Sturdy-Passw0rd-window';
const SIZES = [
  { width: 1200, height: 800 },
  { width: 800, height: 600 },
];
const body = (words) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: words }] }] });

let service;
let client;
let workspace;
let home;
let driver;
let session;
let program;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  service = await startWindowService('panels');
  client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  [workspace] = await client.call('GET', '/api/v1/workspaces');
  ({ home, driver, session, pid: program } = await openSignedInWindow(binary, service, EMAIL, PASSWORD));
  // The service answers, so the window must not say it is offline.
  await waitFor('the window online', () =>
    session.execute(`return !document.body.innerText.includes('You are offline')`),
  );
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

async function resize(size) {
  await session.setRect({ width: size.width, height: size.height });
  await waitFor(`a ${size.width}x${size.height} window`, async () => {
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    return inner[0] === size.width && inner[1] === size.height;
  });
}

const present = (css) =>
  session.execute(`const el = document.querySelector(arguments[0]); return !!el && el.getClientRects().length > 0;`, [
    css,
  ]);

const keep = async (name) => keepPng(name, await session.screenshot());

const windowTest = (name, body) => windowCase(name, body, { shoot: () => session.screenshot() });

windowTest('the first real press of Comments opens the panel, and a comment typed there is posted', async () => {
  for (const size of SIZES) {
    const label = `${size.width}x${size.height}`;
    const title = `Comments at ${label}`;
    const id = (
      await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
        title,
        content: body('Words to talk about.'),
      })
    ).id;
    // A fresh load each time: the panel's code is fetched on its first opening in a window.
    await session.navigate(`ombry://localhost/app/page/${id}`);
    await resize(size);
    await waitFor('the editor', () => present('[data-testid="editor"] .ProseMirror[contenteditable="true"]'));
    const input = await realInput(session, program);

    // As a person does: write in the page, then press Comments once.
    await input.click('[data-testid="editor"] .ProseMirror p');
    input.type(' More.');
    await input.click('[data-testid="comments-button"]');
    await waitFor(
      `${label}: the comments panel after one press`,
      () => present('[data-testid="comments-panel"]'),
      5000,
    );
    await expectMenuItemsVisibleInWindow(session, '[data-testid="comments-panel"]', 'button, textarea');
    await keep(`comments-panel-${label}`);

    const post = async (words) => {
      input.type(words);
      input.key('ctrl+Return');
      await waitFor(`${label}: "${words}" on the service`, async () =>
        (await client.call('GET', `/api/v1/pages/${id}/comments`)).some((c) => c.content === words),
      );
      await waitFor(`${label}: "${words}" in the panel`, () =>
        session.execute(
          `return document.querySelector('[data-testid="comments-panel"]')?.textContent.includes(arguments[0])`,
          [words],
        ),
      );
    };
    // No click into the field: the press of Comments put the typing there.
    await post(`Typed right after the press at ${label}`);
    await input.click('[data-testid="comments-panel"] [data-testid="comment-form"] textarea');
    await post(`Posted from the window at ${label}`);
  }
});

windowTest('a long title typed beside the comments column wraps whole, and Enter goes on into the page', async () => {
  const size = { width: 800, height: 600 };
  const id = (
    await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: '', content: body('Body.') })
  ).id;
  await session.navigate(`ombry://localhost/app/page/${id}`);
  await resize(size);
  await waitFor('the editor', () => present('[data-testid="editor"] .ProseMirror[contenteditable="true"]'));
  const input = await realInput(session, program);
  await input.click('[data-testid="comments-button"]');
  await waitFor('the comments panel', () => present('[data-testid="comments-panel"]'), 5000);

  const title = 'Quarterly planning for the engineering department';
  await input.click('[data-testid="page-title"]');
  input.type(title);
  input.key('Return');
  input.type('First ');
  await waitFor(
    'the title on the service',
    async () => (await client.call('GET', `/api/v1/pages/${id}`)).title === title,
  );
  const field = await session.execute(`
    const el = document.querySelector('[data-testid="page-title"]');
    return { value: el.value, clipped: el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight + 1,
             lines: Math.round(el.clientHeight / parseFloat(getComputedStyle(el).lineHeight)) };`);
  assert.equal(field.value, title);
  assert.equal(field.clipped, false, 'no part of the title is hidden');
  assert.ok(field.lines >= 3, `the title wraps (${field.lines} lines)`);
  await waitFor('the words typed after Enter at the start of the page', () =>
    session.execute(
      `return document.querySelector('[data-testid="editor"] .ProseMirror p')?.textContent === 'First Body.'`,
    ),
  );
  await keep('long-title-800x600');
});
