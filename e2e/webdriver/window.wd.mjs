// Drives the real program through WebKitWebDriver: the window, the embedded page and its bridge,
// the opener, embeds of other origins and the end of the process. Needs a display (Xvfb).
// Usage: node --test window.wd.mjs, with OMBRY_DESKTOP pointing at the test build (ombry-desktop-test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { writeFileSync } from 'node:fs';
import { Session, startDriver, makeHome, waitFor, childPids, pngSummary } from './webdriver.mjs';

const binary = process.env.OMBRY_DESKTOP;
const screenshotPath = process.env.OMBRY_SCREENSHOT;
const GREETING = 'Hello, World! Welcome to Ombry Desktop.';

let home;
let driver;
let session;
let embedServer;
let embedOrigin;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the test build of the program');
  home = makeHome();
  driver = await startDriver(home.env);
  session = await Session.create(driver.base, binary);
  // A page of another origin that tries every way to reach the bridge and reports to its parent.
  embedServer = createServer((_request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end(`<!doctype html><script>
      const report = {};
      report.ownBridge = typeof window.__ombry;
      report.ownHandler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ombry);
      try { report.parentBridge = typeof window.parent.__ombry; } catch (e) { report.parentBridge = 'blocked'; }
      const message = JSON.stringify({ id: 1, name: 'enqueue_sync_entry', args: { operation: 'delete', entity_type: 'page', entity_id: 'from-embed', payload: '{}' } });
      try { window.webkit.messageHandlers.ombry.postMessage(message); report.posted = true; } catch (e) { report.posted = false; }
      document.dispatchEvent(new CustomEvent('ombry:invoke', { detail: message }));
      try { window.parent.document.dispatchEvent(new CustomEvent('ombry:invoke', { detail: message })); report.parentDocument = 'reached'; } catch (e) { report.parentDocument = 'blocked'; }
      window.parent.postMessage(JSON.stringify(report), '*');
    </script>`);
  });
  await new Promise((resolve) => embedServer.listen(0, '127.0.0.1', resolve));
  embedOrigin = `http://127.0.0.1:${embedServer.address().port}`;
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  embedServer?.close();
  await home?.removeWhenReleased();
});

// Greets through the bridge from the page and shows the answer in an element of its own, so the
// checks hold whatever the web application's current screen is.
async function greetingText() {
  await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__ombry.invoke('greet', { name: 'World' }).then((answer) => {
      let out = document.getElementById('greeting-probe');
      if (!out) { out = document.createElement('p'); out.id = 'greeting-probe'; document.body.prepend(out); }
      out.textContent = answer;
      done();
    }, (error) => done(String(error)));`);
  return session.text(await session.find('#greeting-probe'));
}

test('the window shows the embedded page, which greets through the bridge', async () => {
  await waitFor('the embedded page', async () => (await session.execute('return document.readyState')) === 'complete');
  assert.equal(await greetingText(), GREETING);
  assert.equal(await session.title(), 'Ombry');
  assert.match(await session.url(), /^ombry:\/\/localhost\//);
  const rect = await session.rect();
  assert.equal(rect.width, 1200);
  assert.equal(rect.height, 800);

  // The first snapshots after load can come before the page's first paint reached the view.
  const shot = await waitFor('a painted screenshot', async () => {
    const png = await session.screenshot();
    return pngSummary(png).uniform ? null : png;
  });
  const summary = pngSummary(shot);
  assert.ok(summary.width >= 1200 && summary.height >= 800, `screenshot ${summary.width} x ${summary.height}`);
  if (screenshotPath) writeFileSync(screenshotPath, shot);
});

test('a click reaches the page and its answer can be read back', async () => {
  await session.execute(`
    const button = document.createElement('button');
    button.id = 'probe'; button.textContent = 'not clicked';
    button.addEventListener('click', async () => { button.textContent = await window.__ombry.invoke('greet', { name: 'Click' }); });
    document.body.append(button);`);
  await session.click(await session.find('#probe'));
  await waitFor(
    'the click',
    async () => (await session.text(await session.find('#probe'))) === 'Hello, Click! Welcome to Ombry Desktop.',
  );
});

test('bridge answers keep the kinds and the rejection messages of the dispatcher', async () => {
  const results = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const settle = (p) => p.then((ok) => ({ ok }), (error) => ({ error }));
    Promise.all([
      settle(window.__ombry.invoke('greet', { name: '' })),
      settle(window.__ombry.invoke('greet', {})),
      settle(window.__ombry.invoke('Greet', { name: 'x' })),
      settle(window.__ombry.invoke('get_sync_queue_count', {})),
      settle(window.__ombry.invoke('greet', new Uint8Array([1, 2]))),
    ]).then(done);`);
  assert.deepEqual(results[0], { ok: 'Hello, ! Welcome to Ombry Desktop.' });
  assert.equal(typeof results[1].error, 'string');
  assert.match(results[1].error, /name/);
  assert.match(results[2].error, /not found/);
  assert.deepEqual(results[3], { ok: 0 });
  assert.match(results[4].error, /raw bytes|expected a value/);
});

test('a call made while another is on its way to the native side gets its own answer', async () => {
  const answers = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    let inner;
    const nested = () => {
      document.removeEventListener('ombry:invoke', nested);
      inner = window.__ombry.invoke('greet', { name: 'Inner' });
    };
    document.addEventListener('ombry:invoke', nested);
    const outer = window.__ombry.invoke('greet', { name: 'Outer' });
    Promise.all([outer, inner]).then(done, (error) => done(String(error)));`);
  assert.deepEqual(answers, ['Hello, Outer! Welcome to Ombry Desktop.', 'Hello, Inner! Welcome to Ombry Desktop.']);
});

test('cached files are served to the page at ombry-local://localhost/<id>', async () => {
  const result = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const read = (url) => fetch(url).then(async (r) => ({ status: r.status, type: r.headers.get('content-type'), body: await r.text() }));
    // The large one is streamed from disk in many reads.
    const big = 'abcdefghij'.repeat(300000);
    const cache = (file_id, text) => window.__ombry.invoke('cache_file_data', {
      file_id, data_base64: btoa(text), filename: 'note.txt',
      content_type: 'text/plain', server_url: 'http://localhost:8080/api/v1/files/' + file_id,
    });
    Promise.all([cache('wd-file-1', 'hello from the file cache'), cache('wd-file-2', big)])
      .then(() => Promise.all([read('ombry-local://localhost/wd-file-1'), read('ombry-local://localhost/wd-file-2')]))
      // A call sent right after a large one still runs after it.
      .then(([small, large]) => Promise.all([cache('wd-file-3', big), window.__ombry.invoke('get_file_cache_stats')])
        .then(([, during]) => window.__ombry.invoke('get_file_cache_stats').then((after) => done([small,
          { status: large.status, same: large.body === big, length: large.body.length },
          JSON.parse(during).file_count === JSON.parse(after).file_count]))))
      .catch((error) => done({ error: String(error) }));`);
  assert.ok(!result.error, result.error);
  assert.equal(result[0].status, 200);
  assert.equal(result[0].body, 'hello from the file cache');
  assert.match(result[0].type, /^text\/plain/);
  assert.deepEqual(result[1], { status: 200, same: true, length: 3000000 });
  assert.equal(result[2], true, 'the call after the large one ran before it');
});

test('the window cannot be made smaller than 800 x 600', async () => {
  await session.setRect({ width: 400, height: 300 });
  const rect = await session.rect();
  assert.ok(rect.width >= 800 && rect.height >= 600, `window shrank to ${rect.width} x ${rect.height}`);
  await session.setRect({ width: 1200, height: 800 });
});

test('a reload at a deep route loads index.html', async () => {
  const index = await session.execute(`return fetch('/index.html').then((r) => r.text())`);
  const loadedAt = () =>
    session.execute(`const entry = performance.getEntriesByType('navigation')[0];
      return { url: entry.name, type: entry.type, html: document.documentElement.outerHTML, ready: document.readyState }`);
  await session.navigate('ombry://localhost/app/page/x');
  for (const step of ['navigate', 'reload']) {
    // The app may have routed elsewhere (sign-in) since: reload at the deep route itself.
    if (step === 'reload') await session.execute(`history.replaceState(null, '', '/app/page/x'); location.reload();`);
    const page = await waitFor(`the page after ${step}`, async () => {
      const state = await loadedAt();
      return state.ready === 'complete' && state.type === step && state.url === 'ombry://localhost/app/page/x'
        ? state
        : null;
    });
    // The served document is index.html: its module script is there (the app may have routed since).
    const script = index.match(/<script[^>]*src="([^"]+)"/)[1];
    assert.ok(page.html.includes(script), `${step}: the document is not index.html`);
    assert.equal(await greetingText(), GREETING);
  }
});

test('new-window links to web addresses go to the system opener; the window keeps its page', async () => {
  const before = await session.url();
  await session.execute(`
    for (const [id, href] of [['js', 'javascript:void(0)'], ['file', 'file:///etc/hostname'], ['web', 'https://example.com/opened?x=1']]) {
      const link = document.createElement('a');
      link.id = id; link.href = href; link.target = '_blank'; link.textContent = id;
      link.style.display = 'block';
      document.body.prepend(link);
    }`);
  await session.click(await session.find('#js'));
  await session.click(await session.find('#file'));
  await session.click(await session.find('#web'));
  await waitFor('the opener', () => home.opened().length > 0);
  assert.deepEqual(home.opened(), ['https://example.com/opened?x=1']);
  assert.equal(await session.url(), before);
  assert.equal(await greetingText(), GREETING);

  // A Ctrl-click on a plain link goes the same way.
  await session.execute(`
    const link = document.createElement('a');
    link.id = 'plain'; link.href = 'mailto:someone@example.com'; link.textContent = 'mail';
    link.style.display = 'block';
    document.body.prepend(link);`);
  const plain = await session.find('#plain');
  await session.actions([
    { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE009' }] },
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: { 'element-6066-11e4-a52e-4f735466cecf': plain }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await session.cmd('DELETE', '/actions');
  await waitFor('the opener after a Ctrl-click', () => home.opened().length > 1);
  assert.deepEqual(home.opened(), ['https://example.com/opened?x=1', 'mailto:someone@example.com']);
  assert.equal(await session.url(), before);
});

test('a script in an embed of another origin cannot invoke any command', async () => {
  const report = await session.executeAsync(
    `
    const done = arguments[arguments.length - 1];
    window.addEventListener('message', (event) => done(JSON.parse(event.data)), { once: true });
    const frame = document.createElement('iframe');
    frame.src = arguments[0];
    document.body.append(frame);`,
    [embedOrigin + '/embed'],
  );
  assert.deepEqual(report, {
    ownBridge: 'undefined',
    ownHandler: 'undefined',
    parentBridge: 'blocked',
    posted: false,
    parentDocument: 'blocked',
  });
  // Commands run one at a time in arrival order, so anything the embed got through would be
  // counted before this answer.
  const count = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__ombry.invoke('get_sync_queue_count', {}).then(done, (e) => done(e));`);
  assert.equal(count, 0);
});

test('events of the native side reach the page listeners', async () => {
  // The sync engine reports its status after its first pause; nothing here serves its base URL.
  await session.cmd('POST', '/timeouts', { script: 60000 });
  const payload = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const unlisten = window.__ombry.listen('sync-status', (payload) => { unlisten(); done(payload); });`);
  assert.equal(typeof payload, 'object');
  assert.ok(['offline', 'synced', 'syncing', 'error'].includes(payload.status), JSON.stringify(payload));
  assert.equal(typeof payload.pending, 'number');
});

test('closing the window ends the process', async () => {
  const [program] = childPids(driver.pid);
  assert.ok(program, "the program runs as the driver's child");
  await session.closeWindow().catch(() => {});
  await waitFor('the program to end', () => !childPids(driver.pid).includes(program));
  session = null;
});
