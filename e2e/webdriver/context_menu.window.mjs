// The right-click menu of the real program window (ombry-desktop-test under WebKitWebDriver, Xvfb,
// against the development service), opened with the real right button and walked with the real
// keyboard through the X server, as a person does: no entry of the menu on the page's chrome
// reloads or navigates the application, the editor's menu cuts the selected words, and "Open link"
// on a web link hands it to the system's default program while the window stays in the app.
// Usage: node --test context_menu.window.mjs, OMBRY_DESKTOP = the test build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { ServiceClient } from '../support/service.mjs';
import { realInput } from './real_input.mjs';
import { Session, startDriver, makeHome, waitFor, childPids } from './webdriver.mjs';
import { signInThroughForm, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(here, '..', 'out');
const EMAIL = 'context-menu@example.test';
const PASSWORD = 'Sturdy-Passw0rd-window';
const WORDS = 'Keep these words and cut the rest';
// GTK draws the menu a moment after the press; keys sent before it is up reach the page instead.
const MENU_UP_MS = 700;

let service;
let home;
let driver;
let session;
let program;
let pageId;
let input;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  service = await startWindowService('menu');
  const client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  const [workspace] = await client.call('GET', '/api/v1/workspaces');
  pageId = (
    await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
      title: 'Right-clicked',
      content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: WORDS }] }] },
    })
  ).id;
  home = makeHome();
  driver = await startDriver(home.env);
  session = await Session.create(driver.base, binary, ['--sync-api-url', service.url, '--sync-pause-ms', '300'], {
    proxy: service.proxy.capability,
  });
  [program] = childPids(driver.pid);
  await session.navigate('ombry://localhost/login');
  await signInThroughForm(session, EMAIL, PASSWORD);
  await waitFor('the signed-in frame', () =>
    session.execute(`return !!document.querySelector('[data-testid="sidebar"]')`),
  );
  await session.setRect({ width: 1200, height: 800 });
  await openPage();
  input = await realInput(session, program);
});

/** The page in the window, loaded afresh: also a further entry in its history for Back to go to. */
async function openPage() {
  await session.navigate(`ombry://localhost/app/page/${pageId}`);
  await waitFor('the editor', () =>
    session.execute(`return !!document.querySelector('[data-testid="editor"] .ProseMirror[contenteditable="true"] p')`),
  );
}

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

async function keep(name) {
  mkdirSync(outDir, { recursive: true });
  writeFileSync(join(outDir, `window-${name}.png`), await session.screenshot());
}

function windowTest(name, fn) {
  test(name, async () => {
    try {
      await fn();
    } catch (error) {
      await keep(`failed-${name.replace(/[^a-z0-9]+/gi, '-')}`).catch(() => {});
      // The next case starts on the page again, wherever this one left the window.
      await openPage().catch(() => {});
      throw error;
    }
  });
}

/** The same document, not reloaded and not navigated away: the mark set on it is still there. */
const stillHere = (mark) =>
  session
    .execute('return [window.__menuMark ?? null, location.href, typeof window.__ombry]')
    .then(([seen, href, bridge]) => ({ seen, href, bridge }))
    .catch((error) => ({ seen: null, href: String(error), bridge: null }));

/** Right-clicks `css`, then picks the menu's `nth` entry (1 = the first) with Down and Return. */
async function pickEntry(css, nth) {
  await input.rightClick(css);
  await sleep(MENU_UP_MS);
  for (let i = 0; i < nth; i++) input.key('Down');
  input.key('Return');
  await sleep(MENU_UP_MS);
  // Whatever is left open (a submenu, or no menu at all) is closed before the next step.
  input.key('Escape');
}

windowTest('no entry of the right-click menu on the page chrome reloads or leaves the application', async () => {
  const href = `ombry://localhost/app/page/${pageId}`;
  // Beyond the length of a browser's page menu (Back, Forward, Stop, Reload, and the inspector).
  for (let nth = 1; nth <= 6; nth++) {
    await session.execute('window.__menuMark = arguments[0]; document.activeElement?.blur?.();', [nth]);
    await pickEntry('[data-testid="user-name"]', nth);
    await sleep(500);
    const now = await stillHere(nth);
    assert.deepEqual(now, { seen: nth, href, bridge: 'object' }, `entry ${nth} of the menu changed the window`);
  }
});

windowTest("the editor's menu cuts the selected words", async () => {
  await session.execute(`
    const p = document.querySelector('[data-testid="editor"] .ProseMirror p');
    const text = p.firstChild;
    const at = text.textContent.indexOf(' and cut the rest');
    p.closest('.ProseMirror').focus();
    getSelection().setBaseAndExtent(text, at, text, text.textContent.length);`);
  await waitFor(
    'the words selected',
    async () => (await session.execute('return getSelection().toString()')) === ' and cut the rest',
  );
  // The first entry of an editor's menu over a selection is Cut.
  await pickEntry('[data-testid="editor"] .ProseMirror p', 1);
  await waitFor(
    'the selected words cut',
    async () =>
      (
        await session.execute(`return document.querySelector('[data-testid="editor"] .ProseMirror p').textContent`)
      ).trim() === 'Keep these words',
  );
});

windowTest('"Open link" on a web link hands it to the system, and the window stays in the app', async () => {
  const target = 'https://example.test/elsewhere';
  await session.execute(
    `window.__menuMark = 'link';
    const a = document.createElement('a');
    a.href = arguments[0]; a.textContent = 'a web link'; a.id = 'wd-link';
    a.style = 'position: fixed; top: 120px; left: 420px; z-index: 99999; font-size: 24px; background: white';
    document.body.append(a);`,
    [target],
  );
  await pickEntry('#wd-link', 1);
  await waitFor('the address handed to the system', () => home.opened().includes(target), 10000);
  const now = await stillHere('link');
  assert.deepEqual(now, { seen: 'link', href: `ombry://localhost/app/page/${pageId}`, bridge: 'object' });
  assert.ok(!home.opened().some((uri) => uri.startsWith('ombry')), 'app addresses never reach the system');
});
