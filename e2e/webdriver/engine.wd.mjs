// The real program's cache commands and sync engine seen from its page: records cached and read
// back through the bridge, and the engine's events with a service of the test's own.
// Usage: node --test engine.wd.mjs, with OMBRY_DESKTOP pointing at the test build (ombry-desktop-test) (under Xvfb).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { Session, startDriver, makeHome, waitFor } from './webdriver.mjs';

const binary = process.env.OMBRY_DESKTOP;

let home;
let driver;
let session;
let service;
let healthy = true;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the test build of the program');
  service = createServer((request, response) => {
    response.writeHead(request.url === '/api/v1/health' && healthy ? 200 : 503, { 'content-type': 'application/json' });
    response.end('{}');
  });
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  home = makeHome();
  driver = await startDriver(home.env);
  const url = `http://127.0.0.1:${service.address().port}/`;
  session = await Session.create(driver.base, binary, ['--sync-api-url', url, '--sync-pause-ms', '200']);
  await session.cmd('POST', '/timeouts', { script: 30000 });
  await waitFor('the bridge', () => session.execute('return typeof window.__ombry === "object"'));
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  service?.close();
  await home?.removeWhenReleased();
});

test('the page caches pages and shows the records it reads back', async () => {
  const shown = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const pages = [
      { id: 'p2', workspace_id: 'w1', title: 'Second', position: 2, created_by: 'u', created_at: 'c', updated_at: 'u' },
      { id: 'p1', workspace_id: 'w1', title: 'First', position: 1, content: { type: 'doc' }, created_by: 'u', created_at: 'c', updated_at: 'u' },
    ];
    window.__ombry.invoke('cache_pages', { pages: JSON.stringify(pages) })
      .then(() => window.__ombry.invoke('get_cached_pages', { workspace_id: 'w1' }))
      .then((text) => {
        const list = document.createElement('ul');
        list.id = 'cached-pages';
        for (const page of JSON.parse(text)) {
          const item = document.createElement('li');
          item.textContent = page.title + ' ' + JSON.stringify(page.content) + ' ' + page.position;
          list.append(item);
        }
        document.body.prepend(list);
        done({ text, shown: [...list.children].map((li) => li.textContent) });
      }, (error) => done({ error: String(error) }));`);
  assert.ok(!shown.error, shown.error);
  assert.deepEqual(shown.shown, ['First {"type":"doc"} 1', 'Second {} 2']);
  assert.match(shown.text, /"position":1\.0,/);
  const element = await session.find('#cached-pages');
  assert.match(await session.text(element), /First/);
});

test('with entries queued and the service up, the page receives sync-status and sync-replay-request', async () => {
  await session.execute(`
    window.__seen = [];
    window.__ombry.listen('sync-status', (p) => window.__seen.push(['sync-status', JSON.stringify(p)]));
    window.__ombry.listen('sync-replay-request', (p) => window.__seen.push(['sync-replay-request', JSON.stringify(p)]));
    window.__ombry.invoke('enqueue_sync_entry', { operation: 'deleteView', entity_type: 'view', entity_id: 'v-wd', payload: '{}' });`);
  const seen = await waitFor('the replay request', async () => {
    const events = await session.execute('return window.__seen');
    const at = events.findIndex(
      ([name, text]) => name === 'sync-status' && text === '{"status":"syncing","pending":1}',
    );
    return at >= 0 && events.slice(at).some(([name, text]) => name === 'sync-replay-request' && text === '1') && events;
  });
  assert.ok(seen);
  // The service going away turns the status into offline with the entry still pending.
  healthy = false;
  await waitFor('the offline status', async () => {
    const events = await session.execute('return window.__seen');
    return events.some(([name, text]) => name === 'sync-status' && text === '{"status":"offline","pending":1}');
  });
});
