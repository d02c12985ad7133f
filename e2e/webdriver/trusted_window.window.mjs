// What the real window keeps to itself (ombry-desktop-test under WebKitWebDriver, Xvfb, against
// the development service): every file and folder the program and its web processes made under the
// data and cache directories after a signed-in session with a page, an image and an IndexedDB copy
// is private, an older installation's open files included; and the top frame never leaves the app
// for another origin, whose address goes to the system's default program instead.
// Usage: node --test trusted_window.window.mjs, OMBRY_DESKTOP = the test build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { chmodSync, lstatSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { TWO_PIXEL_PNG } from '../support/content.mjs';
import { ServiceClient } from '../support/service.mjs';
import { Session, startDriver, makeHome, waitFor } from './webdriver.mjs';
import { signInThroughForm, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const EMAIL = 'private@example.test';
const PASSWORD = 'Sturdy-Passw0rd-private';
const TITLE = 'Private notes';

let service;
let home;
let driver;
let session;
let pageId;
let other;
let otherOrigin;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  // Where new files are readable by all by default, as on most desktops.
  process.umask(0o022);
  service = await startWindowService('service');
  const client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  const [workspace] = await client.call('GET', '/api/v1/workspaces');
  const form = new FormData();
  form.append('file', new Blob([TWO_PIXEL_PNG], { type: 'image/png' }), 'dot.png');
  const upload = await fetch(`${service.url}/api/v1/workspaces/${workspace.id}/files`, {
    method: 'POST',
    headers: { authorization: `Bearer ${client.token}` },
    body: form,
  });
  assert.equal(upload.status, 201, await upload.clone().text());
  const file = await upload.json();
  const content = {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'Kept to this account.' }] },
      { type: 'image', attrs: { src: `http://localhost:8080/api/v1/files/${file.id}` } },
    ],
  };
  pageId = (await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: TITLE, content })).id;
  other = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end('<!doctype html><title>Another origin</title><p>not the app</p>');
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  otherOrigin = `http://127.0.0.1:${other.address().port}`;

  home = makeHome();
  // An installation from before everything was private: open folders and files WebKit made.
  for (const dir of [
    join(home.dirs.data, 'app.ombry.desktop', 'webview'),
    join(home.dirs.cache, 'app.ombry.desktop', 'webview'),
  ]) {
    mkdirSync(join(dir, 'old'), { recursive: true, mode: 0o755 });
    writeFileSync(join(dir, 'old', 'record'), 'from before', { mode: 0o644 });
    chmodSync(dir, 0o755);
  }
  driver = await startDriver({ ...home.env, ...service.env });
  session = await Session.create(driver.base, binary, [], { proxy: service.proxy.capability });
  await session.cmd('POST', '/timeouts', { script: 30000 });
  await waitFor('the embedded page', async () => (await session.execute('return document.readyState')) === 'complete');
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await new Promise((resolve) => (other ? other.close(resolve) : resolve()));
  await home?.removeWhenReleased();
});

const script = (source, args = []) => session.execute(source, args);
const inApp = async () =>
  (await script('return location.href')).startsWith('ombry://localhost/') &&
  (await script('return typeof window.__ombry === "object"'));

/** Every path under `root` that another account could read, write or enter, with its mode. */
function openToOthers(root) {
  const open = [];
  const walk = (path) => {
    const info = lstatSync(path);
    if (info.isSymbolicLink()) return;
    if ((info.mode & 0o077) !== 0) open.push(`${path} ${(info.mode & 0o777).toString(8)}`);
    if (info.isDirectory()) for (const name of readdirSync(path)) walk(join(path, name));
  };
  walk(root);
  return open;
}

/** All files under `root`, relative. */
function filesUnder(root, prefix = '') {
  return readdirSync(join(root, prefix), { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesUnder(root, join(prefix, entry.name)) : [join(prefix, entry.name)],
  );
}

test('after a signed-in session with a page, an image and its IndexedDB copy, nothing is readable by others', async () => {
  await session.navigate('ombry://localhost/login');
  await signInThroughForm(session, EMAIL, PASSWORD);
  await waitFor('the workspace', () => script(`return location.pathname.startsWith('/app')`), 30000);
  await session.navigate(`ombry://localhost/app/page/${pageId}`);
  await waitFor(
    'the image shown',
    () =>
      script(
        `return [...document.querySelectorAll('.ProseMirror img')].some((i) => i.complete && i.naturalWidth === 2)`,
      ),
    30000,
  );
  await waitFor(
    "the page's IndexedDB copy",
    async () =>
      (await session.executeAsync(`const done = arguments[arguments.length - 1];
      indexedDB.databases().then((list) => done(list.length), () => done(0));`)) > 0,
    30000,
  );
  const data = join(home.dirs.data, 'app.ombry.desktop');
  const cache = join(home.dirs.cache, 'app.ombry.desktop');
  // The web view's storage and HTTP cache are there to be checked, not only the program's own files.
  await waitFor(
    'local storage, IndexedDB and the HTTP cache on disk',
    () => {
      const stored = filesUnder(join(data, 'webview')).join('\n');
      return /localstorage/i.test(stored) && /indexeddb/i.test(stored) && filesUnder(join(cache, 'webview')).length > 1;
    },
    30000,
  );
  assert.deepEqual([...openToOthers(data), ...openToOthers(cache)], []);
});

test('a top-frame navigation to another origin leaves the app in place and goes to the system', async () => {
  await session.navigate('ombry://localhost/app');
  await waitFor('the app', inApp);
  const target = `${otherOrigin}/elsewhere`;
  await script('location.href = arguments[0]', [target]);
  await waitFor('the address handed to the system', () => home.opened().includes(target));
  assert.ok(await inApp(), 'the window still shows the app, with its bridge');

  // A cached file opened at the top level is no part of the app either: refused, not handed on.
  await script(`location.href = 'ombry-local://localhost/anything'`);
  await script(`const a = document.createElement('a');
    a.href = 'mailto:someone@example.test'; a.textContent = 'write'; a.id = 'wd-mail';
    a.style = 'position: fixed; top: 10px; left: 10px; z-index: 99999; font-size: 24px';
    document.body.append(a);`);
  await session.click(await session.find('#wd-mail'));
  await waitFor('the mail address handed to the system', () => home.opened().includes('mailto:someone@example.test'));
  assert.ok(await inApp(), 'the window still shows the app');
  assert.ok(!home.opened().some((uri) => uri.startsWith('ombry')), 'app addresses never reach the system');
});
