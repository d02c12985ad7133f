// Two devices of one user on one page or database, each with its own devhost, browser profile and
// connection to the service, one or both of them offline: what the service stores keeps what was
// typed on each, the later title and cell value win and the device whose change lost is told, and
// a row edited elsewhere after an offline delete stays.
import assert from 'node:assert/strict';
import { after, before, beforeEach } from 'node:test';
import { signIn } from '../support/app.mjs';
import { startDevices } from '../support/device.mjs';
import { invokeNativeJson } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { waitFor } from '../support/wait.mjs';

const EMAIL = 'two-devices@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
// Generous bounds: other suites load the machine at the same time. The replay runs as soon as the
// device's engine finds the service again (300 ms pauses here).
const SYNC_MS = 30000;

let world;
let service;
let workspaceId;
let a;
let b;
let current = null;

before(async () => {
  world = await startDevices(['a', 'b']);
  ({ a, b } = world.devices);
  service = new ServiceClient(world.service.url);
  await service.register(EMAIL, PASSWORD);
  workspaceId = (await service.call('GET', '/api/v1/workspaces'))[0].id;
  for (const device of [a, b]) {
    await signIn(device, EMAIL, PASSWORD);
    // One start online, as after any restart, puts the signed-in user into the local copy too.
    await device.page.reload();
    await device.page.getByTestId('new-page').waitFor();
  }
});

after(async () => {
  await world?.stop();
});

// A scenario that failed half-way leaves no device cut off for the next one.
beforeEach(() => {
  for (const device of [a, b]) device.goOnline();
});

const paragraph = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });

async function newPage(title, ...texts) {
  const page = await service.call('POST', `/api/v1/workspaces/${workspaceId}/pages`, {
    title,
    content: { type: 'doc', content: texts.map(paragraph) },
  });
  return page.id;
}

const editorOf = (device) => device.page.locator('.ProseMirror');

async function openPage(device, id, showing) {
  current = device;
  await device.page.goto(`${device.devhost.url}/app/page/${id}`);
  await waitFor(`${device.name} to show "${showing}"`, async () =>
    (await editorOf(device).innerText()).includes(showing),
  );
}

/** Types a new paragraph at the end of the document. */
async function addParagraph(device, text) {
  await editorOf(device).locator('p').last().click();
  await device.page.keyboard.press('Control+End');
  await device.page.keyboard.press('Enter');
  await device.page.keyboard.type(text);
}

const storedText = async (id) => JSON.stringify((await service.call('GET', `/api/v1/pages/${id}`)).content ?? {});

async function queued(device, id, text) {
  await waitFor(
    `${device.name}'s queue to hold "${text}"`,
    async () =>
      (await invokeNativeJson(device.page, 'get_sync_queue_entries')).some(
        (e) => e.entity_id === id && e.payload.includes(text),
      ),
    SYNC_MS,
  );
}

async function stored(id, texts, what) {
  return waitFor(
    what,
    async () => {
      const text = await storedText(id);
      return texts.every((t) => text.includes(t)) ? text : null;
    },
    SYNC_MS,
  );
}

const count = (text, part) => text.split(part).length - 1;

scenario(
  'one offline, one online: both paragraphs are stored with no page reopened, and a fresh browser shows both',
  () => current?.page,
  async () => {
    const id = await newPage('Both paragraphs', 'Opening line');
    await openPage(a, id, 'Opening line');
    await openPage(b, id, 'Opening line');
    b.goOffline();
    await addParagraph(b, 'Bravo wrote this offline');
    await queued(b, id, 'Bravo wrote this offline');
    await addParagraph(a, 'Alpha wrote this online');
    await stored(id, ['Alpha wrote this online'], "A's paragraph stored");

    const back = Date.now();
    b.goOnline();
    const text = await stored(
      id,
      ['Opening line', 'Alpha wrote this online', 'Bravo wrote this offline'],
      'both paragraphs stored',
    );
    console.log(`both paragraphs stored ${Date.now() - back} ms after B came back`);
    assert.equal(count(text, 'Bravo wrote this offline'), 1);
    assert.equal(count(text, 'Alpha wrote this online'), 1);
    // Stays so: no later save of either device writes a copy without the other's paragraph.
    await waitFor('A to show B’s paragraph', async () => (await editorOf(a).innerText()).includes('Bravo'), SYNC_MS);
    await stored(id, ['Alpha wrote this online', 'Bravo wrote this offline'], 'both still stored');

    const c = await world.addDevice('c');
    await signIn(c, EMAIL, PASSWORD);
    await openPage(c, id, 'Bravo wrote this offline');
    await waitFor('the fresh browser to show both', async () => {
      const shown = await editorOf(c).innerText();
      return shown.includes('Alpha wrote this online') && shown.includes('Bravo wrote this offline');
    });
  },
);

for (const order of [
  ['a', 'b'],
  ['b', 'a'],
]) {
  scenario(
    `both offline, ${order.join(' then ').toUpperCase()} back: both paragraphs are stored`,
    () => current?.page,
    async () => {
      const id = await newPage(`Both offline ${order.join('')}`, 'Common start');
      await openPage(a, id, 'Common start');
      await openPage(b, id, 'Common start');
      a.goOffline();
      b.goOffline();
      await addParagraph(a, `Alpha offline ${order.join('')}`);
      await addParagraph(b, `Bravo offline ${order.join('')}`);
      await queued(a, id, `Alpha offline ${order.join('')}`);
      await queued(b, id, `Bravo offline ${order.join('')}`);
      const [first, second] = order.map((name) => world.devices[name]);
      first.goOnline();
      await stored(id, [`${first === a ? 'Alpha' : 'Bravo'} offline`], 'the first device’s paragraph stored');
      second.goOnline();
      const text = await stored(
        id,
        ['Common start', `Alpha offline ${order.join('')}`, `Bravo offline ${order.join('')}`],
        'both paragraphs stored',
      );
      assert.equal(count(text, `Alpha offline ${order.join('')}`), 1);
      assert.equal(count(text, `Bravo offline ${order.join('')}`), 1);
    },
  );
}

scenario(
  'one paragraph, two words: each device adds a word to the same paragraph and both are stored',
  () => current?.page,
  async () => {
    const id = await newPage('Two words', 'middle');
    await openPage(a, id, 'middle');
    await openPage(b, id, 'middle');
    b.goOffline();
    await editorOf(b).locator('p', { hasText: 'middle' }).click();
    await b.page.keyboard.press('End');
    await b.page.keyboard.type(' bravoword');
    await queued(b, id, 'bravoword');
    current = a;
    // At the very start of the paragraph's text.
    await editorOf(a)
      .locator('p', { hasText: 'middle' })
      .click({ position: { x: 1, y: 8 } });
    await a.page.keyboard.type('alphaword ');
    await stored(id, ['alphaword middle'], "A's word stored");
    b.goOnline();
    await stored(id, ['alphaword middle bravoword'], 'one paragraph with both words');
  },
);

// The reachability check runs every 10 s (each check may take up to its 5 s time-out); the
// connection joins at most a second after it says the service answers again. The bounds leave room
// for a loaded machine and stay below the socket's own 30 s backoff.
const CHECK_MS = 10000;
const OFFLINE_BANNER = 'You are offline. Changes will sync automatically when you reconnect.';

scenario(
  'a page left open offline: its collaboration waits for the reachability check, then is live again within one check',
  () => current?.page,
  async () => {
    const id = await newPage('Back live', 'Live start');
    const sockets = [];
    b.page.on('websocket', (ws) => {
      if (!ws.url().endsWith('/collab')) return;
      const socket = { at: Date.now(), heard: false };
      ws.on('framereceived', () => (socket.heard = true));
      sockets.push(socket);
    });
    await openPage(a, id, 'Live start');
    await openPage(b, id, 'Live start');
    await waitFor('B connected', () => sockets.some((s) => s.heard));

    b.goOffline();
    await b.page.getByText(OFFLINE_BANNER).waitFor({ timeout: CHECK_MS + 10000 });
    // Past the socket's own first retries (1, 2 and 4 s apart): none is made while the check says
    // the service is unreachable.
    const attempts = sockets.length;
    await new Promise((r) => setTimeout(r, 8000));
    assert.equal(sockets.length, attempts, 'no connection attempt while the service is known unreachable');

    const back = Date.now();
    b.goOnline();
    await waitFor('B connected again', () => sockets.some((s) => s.at >= back && s.heard), CHECK_MS + 10000);
    console.log(`collaboration live again ${Date.now() - back} ms after B came back`);
    current = a;
    await addParagraph(a, 'Alpha typed while B watched');
    await waitFor(
      'B to show what A typed, with the page left open',
      async () => (await editorOf(b).innerText()).includes('Alpha typed while B watched'),
      5000,
    );
  },
);

scenario(
  'opened offline without a local shared copy: the cached content shows, and a paragraph typed there is added once',
  () => current?.page,
  async () => {
    const id = await newPage('Cached only', 'First cached line', 'Second cached line');
    await openPage(b, id, 'Second cached line');
    // Lists are cached after the page itself (the sidebar, the home screen); they carry no content.
    await b.page.goto(`${b.devhost.url}/app`);
    await b.page.getByTestId('new-page').waitFor();
    await waitFor('the page list cached', async () =>
      (await invokeNativeJson(b.page, 'get_cached_pages', { workspace_id: workspaceId })).some((p) => p.id === id),
    );
    // The local shared copy is gone, as the clean-up of copies not opened for 30 days leaves it.
    await b.page.evaluate(
      (name) =>
        new Promise((resolve, reject) => {
          const request = indexedDB.deleteDatabase(name);
          request.onsuccess = resolve;
          request.onerror = () => reject(request.error);
        }),
      `ombry-page-${id}`,
    );
    await b.page.evaluate((key) => localStorage.removeItem(key), `ombry-yjs-access-${id}`);
    const cached = await invokeNativeJson(b.page, 'get_cached_page', { page_id: id });
    assert.match(JSON.stringify(cached.content), /Second cached line/, 'the cached page keeps its content');

    b.goOffline();
    await openPage(b, id, 'Second cached line');
    await addParagraph(b, 'Typed on the cached copy');
    await queued(b, id, 'Typed on the cached copy');
    b.goOnline();
    const text = await stored(
      id,
      ['First cached line', 'Second cached line', 'Typed on the cached copy'],
      'the typed paragraph added to the stored content',
    );
    for (const line of ['First cached line', 'Second cached line', 'Typed on the cached copy'])
      assert.equal(count(text, line), 1, `"${line}" stored once`);
  },
);

/** The notifications shown on a device. */
const toasts = (device) => device.page.locator('[role="status"], [data-testid="toast"]').allInnerTexts();

scenario(
  'the later title wins and the device whose rename lost is told',
  () => current?.page,
  async () => {
    const id = await newPage('Original title', 'Body');
    await openPage(a, id, 'Body');
    await openPage(b, id, 'Body');
    b.goOffline();
    await b.page.locator('[data-testid="page-title"]').fill('Offline title from B');
    await queued(b, id, 'Offline title from B');
    // A renames later, online.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await a.page.locator('[data-testid="page-title"]').fill('Later title from A');
    await waitFor(
      'A’s title stored',
      async () => (await service.call('GET', `/api/v1/pages/${id}`)).title === 'Later title from A',
    );
    b.goOnline();
    await waitFor(
      'B told that its title was not kept',
      async () => (await toasts(b)).some((t) => t.includes('Offline title from B') && t.includes('not kept')),
      SYNC_MS,
    );
    await waitFor(
      'an empty queue on B',
      async () => (await invokeNativeJson(b.page, 'get_sync_queue_entries')).length === 0,
      SYNC_MS,
    );
    assert.equal((await service.call('GET', `/api/v1/pages/${id}`)).title, 'Later title from A');
  },
);

scenario(
  'the later cell value wins and its loser is told; a row edited after an offline delete stays',
  () => current?.page,
  async () => {
    const db = await service.call('POST', `/api/v1/workspaces/${workspaceId}/databases`, { title: 'Shared table' });
    const name = await service.call('POST', `/api/v1/databases/${db.id}/properties`, { name: 'Name', type: 'text' });
    const row = async (text) =>
      (await service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells: { [name.id]: text } })).id;
    const edited = await row('Edit me');
    const removed = await row('Remove me');
    const rows = () => service.call('GET', `/api/v1/databases/${db.id}/rows`);
    const rowOf = (device, text) => device.page.getByTestId('table-row').filter({ hasText: text });
    for (const device of [a, b]) {
      current = device;
      await device.page.goto(`${device.devhost.url}/app/page/${db.page_id}`);
      await rowOf(device, 'Remove me').waitFor();
    }
    const setCell = async (device, from, to) => {
      await rowOf(device, from).getByTestId('table-cell').first().click();
      await waitFor('a cell editor focused', () =>
        device.page.evaluate(
          () =>
            !!document.activeElement?.closest('td[data-testid="table-cell"]') &&
            document.activeElement.tagName !== 'TD',
        ),
      );
      await device.page.keyboard.press('Control+A');
      await device.page.keyboard.type(to);
      // Enter keeps the value and opens the cell below; Escape leaves that one as it was.
      await device.page.keyboard.press('Enter');
      await device.page.keyboard.press('Escape');
    };

    b.goOffline();
    await setCell(b, 'Edit me', 'Offline value from B');
    await queued(b, edited, 'Offline value from B');
    await rowOf(b, 'Remove me').hover();
    await rowOf(b, 'Remove me').getByTestId('delete-row').click();
    await waitFor("B's delete queued", async () =>
      (await invokeNativeJson(b.page, 'get_sync_queue_entries')).some(
        (e) => e.operation === 'deleteRow' && e.entity_id === removed,
      ),
    );
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await setCell(a, 'Edit me', 'Later value from A');
    await setCell(a, 'Remove me', 'Edited after the delete');
    await waitFor('A’s edits stored', async () => {
      const cells = (await rows()).map((r) => r.cells[name.id]);
      return cells.includes('Later value from A') && cells.includes('Edited after the delete');
    });

    b.goOnline();
    await waitFor(
      'an empty queue on B',
      async () => (await invokeNativeJson(b.page, 'get_sync_queue_entries')).length === 0,
      SYNC_MS,
    );
    const after = Object.fromEntries((await rows()).map((r) => [r.id, r.cells[name.id]]));
    assert.equal(after[edited], 'Later value from A', 'the later cell value stays');
    assert.equal(after[removed], 'Edited after the delete', 'the row edited after the delete stays');
    await waitFor(
      'B told of both',
      async () => {
        const shown = (await toasts(b)).join('\n');
        return shown.includes('cell was not kept') && shown.includes('was kept');
      },
      SYNC_MS,
    );
  },
);
