// Measures the database views at size on the real stack (service, devhost with the native core,
// headless Chromium) and prints one line per figure; nothing here passes or fails a test.
// - a kanban board of 1,000 cards in 5 columns, and a calendar month of 500 events: the longest
//   frame while the view opens and while a card or event is dragged (target: none over 50 ms);
// - a CSV of 10,000 rows x 10 columns read, parsed and typed in the page (target: under 1 s);
// - an offline import into the local store: rows per second, the progress, and a stop between rows.
// Run after scripts/build: node e2e/bench/database_views.bench.mjs
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';

const EMAIL = 'bench-views@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const TARGET_FRAME_MS = 50;

const stack = await startStack();
const report = (name, value, target, unit = 'ms') =>
  console.log(
    `${name.padEnd(52)} ${value.toFixed(1).padStart(8)} ${unit}  target ${target} ${unit}  ${value <= target ? 'pass' : 'FAIL'}`,
  );

try {
  const service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
  const [workspace] = await service.call('GET', '/api/v1/workspaces');
  const page = stack.page;

  // Frames: the gaps between animation frames, recorded in the page from now on.
  const startFrames = () =>
    page.evaluate(() => {
      const w = window;
      w.__gaps = [];
      let last = performance.now();
      const tick = (t) => {
        w.__gaps.push(t - last);
        last = t;
        if (w.__gaps) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
  const longestFrame = () => page.evaluate(() => Math.max(...window.__gaps));
  const frameCounts = async () => {
    const gaps = await page.evaluate(() => window.__gaps);
    const at = gaps.indexOf(Math.max(...gaps));
    return `${gaps.filter((g) => g > TARGET_FRAME_MS).length} of ${gaps.length} frames over ${TARGET_FRAME_MS} ms, the longest is frame ${at + 1}`;
  };

  const makeDatabase = async (title, props) => {
    const db = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title });
    const made = {};
    for (const [key, name, type, config] of props)
      made[key] = await service.call('POST', `/api/v1/databases/${db.id}/properties`, {
        name,
        type,
        config: config ?? {},
      });
    return { db, props: made };
  };
  const addRows = async (db, cellsOf, n) => {
    for (let i = 0; i < n; i += 50) {
      await Promise.all(
        Array.from({ length: Math.min(50, n - i) }, (_, j) =>
          service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells: cellsOf(i + j), position: i + j }),
        ),
      );
    }
  };

  await signIn(stack, EMAIL, PASSWORD);

  // Kanban: 1,000 cards in 5 columns.
  const options = ['a', 'b', 'c', 'd', 'e'].map((id, i) => ({ id, label: `Stage ${i + 1}`, color: 'blue' }));
  const board = await makeDatabase('Board bench', [
    ['name', 'Name', 'text'],
    ['stage', 'Stage', 'select', { options }],
    ['due', 'Due', 'date'],
    ['n', 'Points', 'number'],
  ]);
  await addRows(
    board.db,
    (i) => ({
      [board.props.name.id]: `Card ${i}`,
      [board.props.stage.id]: options[i % 5].id,
      [board.props.due.id]: { start: '2024-05-01' },
      [board.props.n.id]: i,
    }),
    1000,
  );
  const kanban = await service.call('POST', `/api/v1/databases/${board.db.id}/views`, {
    name: 'Board',
    type: 'kanban',
  });
  await service.call('PATCH', `/api/v1/databases/${board.db.id}/views/${kanban.id}`, {
    config: { kanban_property: board.props.stage.id },
  });
  await page.goto(`${stack.devhost.url}/app/page/${board.db.page_id}`);
  await page.getByTestId('view-tab').filter({ hasText: 'Board' }).waitFor();
  await startFrames();
  const opened = Date.now();
  await page.getByTestId('view-tab').filter({ hasText: 'Board' }).click();
  // Counted in the page: a locator count every 50 ms walks the whole board on the page's own thread.
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="kanban-card"]').length === 1000, null, {
    polling: 100,
    timeout: 60_000,
  });
  const kanbanOpenMs = Date.now() - opened;
  report('kanban 1,000 cards: longest frame while opening', await longestFrame(), TARGET_FRAME_MS);
  console.log(`kanban 1,000 cards: opening: ${await frameCounts()}`);
  console.log(`kanban 1,000 cards: shown after ${kanbanOpenMs} ms (rows already loaded by the table view)`);
  await startFrames();
  const from = await page.getByTestId('kanban-card').first().boundingBox();
  const columns = page.getByTestId('kanban-column');
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  for (let c = 1; c < 5; c++) {
    const box = await columns.nth(c).boundingBox();
    for (let y = 0; y < 6; y++) await page.mouse.move(box.x + box.width / 2, box.y + 60 + y * 40, { steps: 4 });
  }
  await page.mouse.up();
  report('kanban 1,000 cards: longest frame while dragging', await longestFrame(), TARGET_FRAME_MS);
  console.log(`kanban 1,000 cards: dragging: ${await frameCounts()}`);

  // Calendar: 500 events in the current month.
  const now = new Date();
  const days = new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate();
  const day = (d) =>
    `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
  const agenda = await makeDatabase('Calendar bench', [
    ['name', 'Name', 'text'],
    ['when', 'When', 'date'],
    ['kind', 'Kind', 'select', { options }],
  ]);
  await addRows(
    agenda.db,
    (i) => ({
      [agenda.props.name.id]: `Event ${i}`,
      [agenda.props.when.id]: { start: day(1 + (i % days)) },
      [agenda.props.kind.id]: options[i % 5].id,
    }),
    500,
  );
  await service.call('POST', `/api/v1/databases/${agenda.db.id}/views`, { name: 'Month', type: 'calendar' });
  await page.goto(`${stack.devhost.url}/app/page/${agenda.db.page_id}`);
  await page.getByTestId('view-tab').filter({ hasText: 'Month' }).waitFor();
  await startFrames();
  await page.getByTestId('view-tab').filter({ hasText: 'Month' }).click();
  await page.getByTestId('calendar-more').first().waitFor();
  report('calendar 500 events: longest frame while opening', await longestFrame(), TARGET_FRAME_MS);
  await startFrames();
  const chip = await page.getByTestId('calendar-event').first().boundingBox();
  await page.mouse.move(chip.x + 10, chip.y + 5);
  await page.mouse.down();
  const cells = page.getByTestId('calendar-day');
  for (let i = 8; i < 30; i += 3) {
    const box = await cells.nth(i).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
  }
  await page.mouse.up();
  report('calendar 500 events: longest frame while dragging', await longestFrame(), TARGET_FRAME_MS);

  // CSV: 10,000 rows x 10 columns read, parsed and typed in the page.
  const header = ['Name', 'Qty', 'Price', 'Done', 'Email', 'Site', 'Day', 'Tags', 'Status', 'Note'];
  const lines = [header.join(',')];
  for (let i = 0; i < 10_000; i++) {
    lines.push(
      [
        `Item ${i}`,
        i % 97,
        `${i % 50}.${i % 100}`,
        i % 2 ? 'yes' : 'no',
        `user${i}@example.test`,
        `https://example.test/${i}`,
        `2024-03-${String(1 + (i % 28)).padStart(2, '0')}`,
        `"red, blue"`,
        ['Open', 'Closed', 'Waiting'][i % 3],
        `"A note, with ""quotes"" ${i}"`,
      ].join(','),
    );
  }
  const imports = await makeDatabase('Import bench', [['name', 'Name', 'text']]);
  await page.goto(`${stack.devhost.url}/app/page/${imports.db.page_id}`);
  await page.getByTestId('toolbar-import').click();
  // The dialog loads on first use.
  await page.getByTestId('csv-file-input').waitFor({ state: 'attached' });
  const csv = { name: 'big.csv', mimeType: 'text/csv', buffer: Buffer.from(lines.join('\n')) };
  await page.evaluate(() => {
    const input = document.querySelector('[data-testid="csv-file-input"]');
    input.addEventListener('change', () => (window.__csvStart = performance.now()), { capture: true, once: true });
  });
  await page.getByTestId('csv-file-input').setInputFiles(csv);
  await page.getByTestId('csv-columns').waitFor();
  const csvMs = await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now() - window.__csvStart))),
  );
  report('CSV 10,000 x 10: read, parsed, typed and shown', csvMs, 1000);

  // Offline import into the local store, stopped part-way. Offline as the desktop window is: the
  // web view's network flag off and the service out of reach, the native commands still there (the
  // browser context's offline mode would cut the page from the devhost's bridge, the local store too).
  await service.takeAway();
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => false });
    window.dispatchEvent(new Event('offline'));
  });
  const queuedBefore = await invokeNative(page, 'get_sync_queue_count');
  await page.getByTestId('csv-import').click();
  const started = Date.now();
  const doneOf = async () =>
    Number(
      /^(\d+) of/.exec(
        await page
          .getByTestId('csv-progress-text')
          .innerText()
          .catch(() => ''),
      )?.[1] ?? 0,
    );
  const seen = new Set();
  await waitFor(
    '300 rows imported offline',
    async () => {
      const done = await doneOf();
      seen.add(done);
      return done >= 300;
    },
    120_000,
  );
  const atStop = await doneOf();
  const seconds = (Date.now() - started) / 1000;
  await page.getByTestId('csv-stop').click();
  await page.getByText(/^Import stopped after \d+ rows$/).waitFor({ timeout: 30_000 });
  const stoppedAt = Number(/after (\d+) rows/.exec(await page.getByText(/^Import stopped after/).innerText())[1]);
  const storedRows = async () =>
    (await invokeNativeJson(page, 'get_cached_database_rows', { database_id: imports.db.id })).length;
  const stored = await storedRows();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const storedLater = await storedRows();
  const queued = (await invokeNative(page, 'get_sync_queue_count')) - queuedBefore;
  console.log(
    `offline import: ${(atStop / seconds).toFixed(0)} rows/s into the local store (${atStop} rows in ${seconds.toFixed(1)} s)`,
  );
  console.log(`offline import: progress moved through ${seen.size} different counts on the way to ${atStop} of 10,000`);
  console.log(
    `offline import: Stop clicked at ${atStop} ended it after ${stoppedAt} rows; the local store holds ${stored}, ` +
      `a second later ${storedLater}; ${queued} changes queued  ${stored === stoppedAt && storedLater === stored && stoppedAt < 10_000 ? 'pass' : 'FAIL'}`,
  );
  await page.evaluate(() => {
    delete navigator.onLine;
    window.dispatchEvent(new Event('online'));
  });
  await service.bringBack();
} finally {
  await stack.stop();
}
