// The right-click menu of the real program window (ombry-desktop-test under WebKitWebDriver, Xvfb,
// against the development service), opened with the real right button and walked with the real
// keyboard through the X server, as a person does: no entry of the menu on the page's chrome
// reloads or navigates the application, the editor's menu cuts the selected words, and "Open link"
// on a web link hands it to the system's default program while the window stays in the app.
// Usage: node --test context_menu.window.mjs, OMBRY_DESKTOP = the test build.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { ServiceClient } from '../support/service.mjs';
import { realInput } from './real_input.mjs';
import { waitFor } from './webdriver.mjs';
import { windowTest as windowCase } from './window_cases.mjs';
import { openSignedInWindow, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const EMAIL = 'context-menu@example.test';
const PASSWORD = 'Sturdy-Passw0rd-window';
const WORDS = 'Keep these words and cut the rest';
// GTK maps the menu's windows a moment before it takes keys.
const MENU_SETTLE_MS = 300;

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
  ({ home, driver, session, pid: program } = await openSignedInWindow(binary, service, EMAIL, PASSWORD));
  await session.setRect({ width: 1200, height: 800 });
  await openPage();
  input = await realInput(session, program);
});

/** The page in the window, loaded afresh: also a further entry in its history for Back to go to. */
async function openPage() {
  await session.navigate(`ombry://localhost/app/page/${pageId}`);
  await waitFor("the page's words in the editor", () =>
    session.execute(
      `return !!document.querySelector('[data-testid="editor"] .ProseMirror[contenteditable="true"] p')?.textContent.startsWith('Keep these words')`,
    ),
  );
}

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

// The next case starts on the page again, wherever a failed one left the window.
const windowTest = (name, body) =>
  windowCase(name, body, { shoot: () => session.screenshot(), afterFailure: openPage });

/** The same document, not reloaded and not navigated away: the mark set on it is still there. */
const stillHere = (mark) =>
  session
    .execute('return [window.__menuMark ?? null, location.href, typeof window.__ombry]')
    .then(([seen, href, bridge]) => ({ seen, href, bridge }))
    .catch((error) => ({ seen: null, href: String(error), bridge: null }));

/**
 * Right-clicks `css`, then picks the menu's `nth` entry (1 = the first) with Down and Return. The
 * keys wait for the menu's windows to be on the display; where the window may rightly show no
 * menu at all (`menu: false`) they go after a bound wait for one.
 */
async function pickEntry(where, nth, { menu = true } = {}) {
  const before = input.windows().length;
  await input.rightClick(where);
  const up = await waitFor('the menu on the display', () => input.windows().length > before, menu ? 15000 : 3000).then(
    () => true,
    (error) => {
      if (menu) throw error;
      return false;
    },
  );
  // Mapped is not yet drawn and taking keys.
  if (up) await sleep(MENU_SETTLE_MS);
  for (let i = 0; i < nth; i++) input.key('Down');
  input.key('Return');
  await waitFor('the menu gone', () => input.windows().length <= before, 5000).catch(() => {});
  // Whatever is left open (a submenu) is closed before the next step.
  if (input.windows().length > before) input.key('Escape');
}

windowTest('no entry of the right-click menu on the page chrome reloads or leaves the application', async () => {
  const href = `ombry://localhost/app/page/${pageId}`;
  // Beyond the length of a browser's page menu (Back, Forward, Stop, Reload, and the inspector).
  for (let nth = 1; nth <= 6; nth++) {
    await session.execute('window.__menuMark = arguments[0]; document.activeElement?.blur?.();', [nth]);
    await pickEntry('[data-testid="user-name"]', nth, { menu: false });
    await sleep(500);
    const now = await stillHere(nth);
    assert.deepEqual(now, { seen: nth, href, bridge: 'object' }, `entry ${nth} of the menu changed the window`);
  }
});

windowTest("the editor's menu cuts the selected words", async () => {
  // Selected afresh on each look: the editor may be built again while the page settles.
  const selected = await waitFor('the words selected', () =>
    session.execute(`
      const p = document.querySelector('[data-testid="editor"] .ProseMirror p');
      const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
      let text = walker.nextNode();
      while (text && !text.textContent.includes(' and cut the rest')) text = walker.nextNode();
      if (!text) return null;
      const at = text.textContent.indexOf(' and cut the rest');
      p.closest('.ProseMirror').focus();
      getSelection().setBaseAndExtent(text, at, text, text.textContent.length);
      if (getSelection().toString() !== ' and cut the rest') return null;
      const r = getSelection().getRangeAt(0).getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`),
  );
  // Over the selected words, the first entry of an editor's menu is Cut.
  await pickEntry(selected, 1);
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
