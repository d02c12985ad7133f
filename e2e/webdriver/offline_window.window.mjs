// The real program window (its test build, ombry-desktop-test, under WebKitWebDriver, Xvfb): the web application's
// screens in WebKitGTK, a cached image through ombry-local://, and an offline edit that outlives a
// restart of the program. Usage: node --test offline_window.window.mjs, OMBRY_DESKTOP = the test build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { TWO_PIXEL_PNG } from '../support/content.mjs';
import { Session, startDriver, makeHome, waitFor } from './webdriver.mjs';
import { windowTest as windowCase } from './window_cases.mjs';

const binary = process.env.OMBRY_DESKTOP;
const PAGE = { id: 'wd-page-1', workspace_id: 'wd-ws-1', title: 'Window notes', parent_id: null, position: 0 };

let home;
let driver;
let session;

async function openWindow() {
  session = await Session.create(driver.base, binary);
  await waitFor('the embedded page', async () => (await session.execute('return document.readyState')) === 'complete');
}

async function invoke(name, args) {
  const reply = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ombry.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (error) => done({ error: String(error) }));`,
    [name, args],
  );
  if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

const windowTest = (name, body) => windowCase(name, body, { shoot: () => session.screenshot() });

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  home = makeHome();
  driver = await startDriver(home.env);
  await openWindow();
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await home?.removeWhenReleased();
});

windowTest("the sign-in screen renders in the window, without the signed-in frame's sync badge", async () => {
  await session.navigate('ombry://localhost/login');
  await waitFor('the sign-in form', async () =>
    session.execute(`return !!document.querySelector('[data-testid="login-form"] input[name="email"]')`),
  );
  assert.equal(await session.execute(`return document.querySelectorAll('[data-testid="sync-dot"]').length`), 0);
});

windowTest('a cached image is shown from ombry-local://', async () => {
  await invoke('cache_file_data', {
    file_id: 'wd-image-1',
    data_base64: TWO_PIXEL_PNG.toString('base64'),
    filename: 'dot.png',
    content_type: 'image/png',
    server_url: 'http://localhost:8080/api/v1/files/wd-image-1',
  });
  const size = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const img = document.createElement('img');
    img.src = 'ombry-local://localhost/wd-image-1';
    document.body.append(img);
    img.decode().then(() => done([img.naturalWidth, img.naturalHeight]), (error) => done(String(error)));`);
  assert.deepEqual(size, [2, 1]);
});

windowTest('an offline rename and its queue entry outlive a restart of the program', async () => {
  await invoke('cache_pages', { pages: JSON.stringify([PAGE]) });
  await invoke('update_page_locally', { page_id: PAGE.id, params: JSON.stringify({ title: 'Renamed in the window' }) });

  // The window now closes only after the page has flushed its saves, so the driver can find it
  // already gone when it answers.
  await session.end().catch((error) => {
    if (!/no such window/.test(error.message)) throw error;
  });
  session = null;
  await openWindow();

  const page = JSON.parse(await invoke('get_cached_page', { page_id: PAGE.id }));
  assert.equal(page.title, 'Renamed in the window');
  const queue = JSON.parse(await invoke('get_sync_queue_entries', {}));
  assert.deepEqual(
    queue.map((e) => [e.operation, e.entity_id]),
    [['updatePage', PAGE.id]],
  );
});
