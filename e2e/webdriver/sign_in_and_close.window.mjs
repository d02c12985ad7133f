// The real program window (ombry-desktop under WebKitWebDriver, Xvfb) against the development
// service: a sign-in is enough for the next start without the service, and a window closed right
// after typing keeps the sentence, online on the service, offline in the local store and its queue
// (sent once when the service is back). Usage: node --test sign_in_and_close.window.mjs.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { ServiceClient } from '../support/service.mjs';
import { Session, startDriver, makeHome, waitFor, childPids } from './webdriver.mjs';
import { windowTest as windowCase } from './window_cases.mjs';
import { signInThroughForm, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const here = dirname(fileURLToPath(import.meta.url));
const EMAIL = 'closing@example.test';
const PASSWORD = 'Sturdy-Passw0rd-window';
const TITLE = 'Closing notes';

let service;
let client;
let home;
let driver;
let session;
let program;
let pageId;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  service = await startWindowService('service');
  client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  const [workspace] = await client.call('GET', '/api/v1/workspaces');
  pageId = (await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: TITLE })).id;
  home = makeHome();
  driver = await startDriver({ ...home.env, ...service.env });
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

async function start() {
  await session?.end().catch(() => {});
  session = await Session.create(driver.base, binary, ['--sync-api-url', service.url, '--sync-pause-ms', '300'], {
    proxy: service.proxy.capability,
  });
  [program] = childPids(driver.pid);
  assert.ok(program, "the program runs as the driver's child");
  await waitFor('the embedded page', async () => (await session.execute('return document.readyState')) === 'complete');
}

async function invoke(name, args = {}) {
  const reply = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ombry.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (error) => done({ error: String(error) }));`,
    [name, args],
  );
  if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

const shown = (css, text) =>
  session.execute(
    `return [...document.querySelectorAll(arguments[0])].some((e) => e.textContent.includes(arguments[1]))`,
    [css, text],
  );

// The ways a window is asked to close; each ends in the same wait for the page's saves.
const CLOSES = {
  'the window manager': () => {
    const ids = execFileSync('xdotool', ['search', '--pid', String(program)], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean);
    execFileSync('python3', [join(here, 'wm_close.py'), ...ids]);
  },
  SIGTERM: () => process.kill(program, 'SIGTERM'),
  'the web view': () => {
    session.closeWindow().catch(() => {});
  },
};

/** Closes the window one of the ways above and waits for the process to end; the time it took. */
async function closeBy(way) {
  await CLOSES[way]();
  const sent = performance.now();
  await waitFor('the program to end', () => !childPids(driver.pid).includes(program), 10000);
  const took = performance.now() - sent;
  await session.end().catch(() => {});
  session = null;
  return took;
}

async function typeKeys(text) {
  const keys = [...text].flatMap((value) => [
    { type: 'keyDown', value },
    { type: 'keyUp', value },
  ]);
  await session.actions([{ type: 'key', id: 'keyboard', actions: keys }]);
}

/**
 * Types "<label>: <sentence>" at the end of the page and closes `delayMs` after the last key; the
 * label is saved (`stored()` shows it) before the sentence is typed.
 */
async function typeAndClose(label, sentence, delayMs, way, stored) {
  await session.navigate(`ombry://localhost/app/page/${pageId}`);
  await waitFor('the editor', () =>
    session.execute(`return !!document.querySelector('[data-testid="editor"] .ProseMirror[contenteditable="true"]')`),
  );
  // The editor is built again once its shared document is there, and reports changes only from
  // then on: the label is typed (again) until it has been saved.
  await waitFor(
    `"${label}" saved`,
    async () => {
      if ((await stored()).includes(`${label}:`)) return true;
      await session.execute(`
      const editor = document.querySelector('[data-testid="editor"] .ProseMirror');
      editor.focus();
      const range = document.createRange();
      range.selectNodeContents(editor);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);`);
      await typeKeys((await shown('[data-testid="editor"] .ProseMirror', `${label}:`)) ? ' ' : `\uE007${label}:`);
      await sleep(700);
      return false;
    },
    20000,
  );
  // The keys have been handled when the action returns.
  await typeKeys(` ${sentence}`);
  await sleep(delayMs);
  return closeBy(way);
}

const onService = async () => JSON.stringify((await client.call('GET', `/api/v1/pages/${pageId}`)).content);
const inLocalStore = async () =>
  JSON.stringify(JSON.parse(await invoke('get_cached_page', { page_id: pageId })).content);

/** A failed case ends its window: the next one starts the program afresh. */
const windowTest = (name, body) =>
  windowCase(name, body, {
    shoot: () => session?.screenshot(),
    afterFailure: async () => {
      await session?.end().catch(() => {});
      session = null;
    },
  });

windowTest('after a sign-in, a start without the service opens the workspace from the local store', async () => {
  await start();
  await session.navigate('ombry://localhost/login');
  await signInThroughForm(session, EMAIL, PASSWORD);
  await waitFor('the page in the sidebar', () => shown('[data-testid="sidebar"]', TITLE));
  // Nothing is pending here: the figure is the close's own cost.
  console.log(`close with nothing pending took ${Math.round(await closeBy('the window manager'))} ms`);

  await client.takeAway();
  await start();
  await waitFor('the cached page in the sidebar', () => shown('[data-testid="sidebar"]', TITLE));
  assert.equal(await session.execute(`return !!document.querySelector('[data-testid="login-form"]')`), false);
});

windowTest(
  'closed offline right after typing: the edit and its queue entry are written, and sent once later',
  async () => {
    const sentences = [];
    for (const [delayMs, way] of [
      [100, 'SIGTERM'],
      [300, 'the web view'],
    ]) {
      const sentence = `Offline ${delayMs} ms before the close.`;
      sentences.push(sentence);
      await typeAndClose(`offline-${delayMs}`, sentence, delayMs, way, inLocalStore);
      await start();
      const cached = JSON.parse(await invoke('get_cached_page', { page_id: pageId }));
      assert.ok(
        JSON.stringify(cached.content).includes(sentence),
        `${way} after ${delayMs} ms: not in the local store`,
      );
      const queue = JSON.parse(await invoke('get_sync_queue_entries'));
      assert.ok(
        queue.some((e) => e.operation === 'updatePage' && e.entity_id === pageId && e.payload.includes(sentence)),
        `${way} after ${delayMs} ms: no queue entry holds it`,
      );
    }
    const queued = await invoke('get_sync_queue_count');
    await client.call('DELETE', '/__test/requests');
    await client.bringBack();
    await waitFor('an empty queue', async () => (await invoke('get_sync_queue_count')) === 0, 20000);
    const stored = await client.call('GET', `/api/v1/pages/${pageId}`);
    for (const sentence of sentences)
      assert.ok(JSON.stringify(stored.content).includes(sentence), `${sentence} not on the service`);
    // One more engine cycle finds nothing left to send.
    await sleep(1000);
    const patches = (await client.call('GET', '/__test/requests')).filter(
      (r) => r.method === 'PATCH' && r.path === `/api/v1/pages/${pageId}`,
    );
    // Nobody else changed the page: each snapshot is sent as it was queued, none joined or left out.
    assert.equal(patches.length, queued, `${patches.length} PATCHes for ${queued} entries`);
    await closeBy('SIGTERM');
  },
);

windowTest('closed online right after typing: the save reaches the service before the program ends', async () => {
  await client.bringBack();
  await start();
  for (const [delayMs, way] of [
    [100, 'the window manager'],
    [300, 'SIGTERM'],
  ]) {
    const sentence = `Online ${delayMs} ms before the close.`;
    await typeAndClose(`online-${delayMs}`, sentence, delayMs, way, onService);
    const stored = await client.call('GET', `/api/v1/pages/${pageId}`);
    assert.ok(JSON.stringify(stored.content).includes(sentence), `${way} after ${delayMs} ms: not on the service`);
    await start();
  }
});

windowTest('a page that never answers does not keep the window open', async () => {
  await session.executeAsync(
    `const done = arguments[arguments.length - 1]; setTimeout(() => { for (;;) {} }, 50); done();`,
  );
  await sleep(200);
  const took = await closeBy('SIGTERM');
  console.log(`close with a hung page took ${Math.round(took)} ms`);
});
