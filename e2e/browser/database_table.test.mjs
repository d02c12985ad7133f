// A database page on the real service and native cache: cell edits batched per row, the keyboard
// table, filters and sorts sent to the service, columns resized, hidden and reordered, rows moved,
// view tabs, the property editor, and the same edits offline, synced after reconnecting.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { invokeNative } from '../support/native.mjs';
import { badgeSays, signIn } from '../support/app.mjs';
import { startDatabaseStack } from '../support/database.mjs';

const EMAIL = 'tables@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let db;
let props;
const rowIds = [];
/** Requests of the page to the service's database endpoints, newest last. */
const sent = [];

before(async () => {
  let prop;
  ({ stack, service, db, prop } = await startDatabaseStack(EMAIL, PASSWORD, 'Stock'));
  props = {
    name: await prop('Name', 'text'),
    qty: await prop('Qty', 'number'),
    status: await prop('Status', 'select', {
      options: [
        { id: 'o1', label: 'Open', color: 'green' },
        { id: 'o2', label: 'Closed', color: 'red' },
      ],
    }),
  };
  props.twice = await prop('Twice', 'formula', { formula: `{${props.qty.id}}*2` });
  for (const [name, qty, status] of [
    ['Apple', 10, 'o1'],
    ['Banana', 9, 'o2'],
    ['Cherry', 100, 'o1'],
  ]) {
    rowIds.push(
      (
        await service.call('POST', `/api/v1/databases/${db.id}/rows`, {
          cells: { [props.name.id]: name, [props.qty.id]: qty, [props.status.id]: status },
        })
      ).id,
    );
  }
  stack.page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.includes('/api/v1/databases/'))
      sent.push({ method: request.method(), url, body: request.postData() });
  });
});

after(async () => {
  await stack?.stop();
});

const rowsOnService = () => service.call('GET', `/api/v1/databases/${db.id}/rows`);
const cell = (row, column) => stack.page.getByTestId('table-row').nth(row).getByTestId('table-cell').nth(column);
/** The first word of each shown row's first cell. */
const shownNames = async () =>
  (await stack.page.getByTestId('table-row').locator('td:nth-child(2)').allInnerTexts()).map(
    (t) => t.trim().split(/\s+/)[0],
  );
/** Waits until a cell's editor has the focus, so typed keys reach it. */
const editorFocused = () =>
  waitFor('a cell editor focused', () =>
    stack.page.evaluate(
      () =>
        // An option list is drawn in the floating layer above the table, and holds the focus there.
        (!!document.activeElement?.closest('td[data-testid="table-cell"]') &&
          document.activeElement.tagName !== 'TD') ||
        !!document.activeElement?.closest('[data-floating-layer] [role="listbox"]'),
    ),
  );
const rowPatches = () => sent.filter((r) => r.method === 'PATCH' && /\/rows\//.test(r.url.pathname));

async function openDatabase() {
  await stack.page.goto(`${stack.devhost.url}/app/page/${db.page_id}`);
  await stack.page.getByTestId('table-row').first().waitFor();
}

scenario(
  'three quick edits in one row send one update; edits in two rows send two',
  () => stack?.page,
  async () => {
    const page = stack.page;
    // Timers stand still while the edits are made, so "quick" does not depend on the machine's load.
    await page.clock.install();
    await signIn(stack, EMAIL, PASSWORD);
    await openDatabase();
    const before = rowPatches().length;
    await page.clock.pauseAt(Date.now() + 60_000);
    await cell(0, 0).click();
    await editorFocused();
    await page.keyboard.type('Apricot');
    await page.keyboard.press('Tab');
    await editorFocused();
    await page.keyboard.type('11');
    await page.keyboard.press('Tab');
    await editorFocused();
    await page.keyboard.press('Escape');
    await cell(0, 0).click();
    await editorFocused();
    await page.keyboard.type('Apricots');
    await page.keyboard.press('Enter');
    await page.clock.runFor(299);
    assert.equal(rowPatches().length, before, 'nothing sent within 300 ms of the last edit');
    await page.clock.runFor(1);
    await waitFor('one update of the row', async () => rowPatches().length === before + 1);
    const [patch] = rowPatches().slice(before);
    assert.ok(patch.url.pathname.endsWith(rowIds[0]));
    assert.deepEqual(JSON.parse(patch.body).cells, { [props.name.id]: 'Apricots', [props.qty.id]: 11 });

    // Enter moved the editor down a row; Shift+Enter stays in the text cell as a line break.
    await editorFocused();
    await page.keyboard.type('Bana');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('na');
    await page.keyboard.press('Enter');
    await editorFocused();
    await page.keyboard.type('Cherries');
    await page.keyboard.press('Enter');
    await page.clock.runFor(300);
    await page.clock.resume();
    await waitFor('two more updates, one per row', async () => rowPatches().length === before + 3);
    // A request is seen when the page sends it, before the service has stored it.
    const names = async () => {
      const byId = Object.fromEntries((await rowsOnService()).map((r) => [r.id, r.cells[props.name.id]]));
      return [byId[rowIds[0]], byId[rowIds[1]], byId[rowIds[2]]];
    };
    // The two rows' updates travel side by side, so either may be stored first.
    await waitFor('the service holds the edits', async () => {
      const [, banana, cherry] = await names();
      return banana !== 'Banana' && cherry !== 'Cherry';
    });
    assert.deepEqual(await names(), ['Apricots', 'Bana\nna', 'Cherries']);
    assert.equal(rowPatches().length, before + 3);
    // The formula column follows the edited number.
    assert.equal((await cell(0, 3).innerText()).trim(), '22');
  },
);

scenario(
  'F2 and the arrows edit from the keyboard, and Shift+Tab stops at the first column',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await cell(1, 1).focus();
    await page.keyboard.press('F2');
    await editorFocused();
    await page.keyboard.press('Shift+Tab');
    await editorFocused();
    await page.keyboard.press('Shift+Tab');
    await waitFor('the first column edited', async () => (await cell(1, 0).locator('textarea').count()) === 1);
    const editors = page.locator('td[data-testid="table-cell"] textarea, td[data-testid="table-cell"] input');
    await page.keyboard.press('Escape');
    await waitFor('editing ended', async () => (await editors.count()) === 0);
    await page.keyboard.press('ArrowDown');
    await waitFor('the cell below edited', async () => (await cell(2, 0).locator('textarea').count()) === 1);
    await page.keyboard.press('Escape');
    await page.keyboard.press('ArrowDown');
    assert.equal(await editors.count(), 0, 'nothing below the last row');
    await page.keyboard.press('Enter');
    await waitFor('Enter edits the focused cell', async () => (await cell(2, 0).locator('textarea').count()) === 1);
    await page.keyboard.press('Escape');
  },
);

scenario(
  'header sort compares numbers as numbers and the footer says so',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.getByTestId('column-header').nth(1).click();
    await page.getByTestId('column-menu').getByText('Sort descending').click();
    assert.deepEqual(await shownNames(), ['Cherries', 'Apricots', 'Bana']);
    assert.match(await page.getByTestId('sorted-by').innerText(), /Sorted by Qty\s+↓/);
    await page.getByTestId('sorted-by').getByRole('button').click();
    assert.equal(await page.getByTestId('sorted-by').count(), 0);
    assert.equal((await page.getByTestId('row-count').innerText()).trim(), '3 rows');
  },
);

scenario(
  'filters and sorts reach the service as query strings and its rows show',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.getByTestId('toolbar-filter').click();
    const panel = page.getByTestId('filter-panel');
    await panel.getByText('+ Add filter').click();
    const line = panel.getByTestId('filter-line').first();
    await line.getByLabel('Property').selectOption({ label: 'Qty' });
    await line.getByLabel('Operator').selectOption('greater_than');
    await line.getByLabel('Value').fill('50');
    await panel.getByText('+ Add filter').click();
    const second = panel.getByTestId('filter-line').nth(1);
    await second.getByLabel('Property').selectOption({ label: 'Twice' });
    await second.getByLabel('Operator').selectOption('equals');
    await second.getByLabel('Value').fill('18');
    await panel.getByTestId('filter-operator').selectOption('or');
    await panel.getByText('Apply').click();
    await waitFor('the filtered rows', async () => (await page.getByTestId('table-row').count()) === 2);
    const listing = sent.filter((r) => r.method === 'GET' && r.url.pathname.endsWith('/rows')).at(-1).url;
    assert.deepEqual(JSON.parse(listing.searchParams.get('filters')), [
      { property_id: props.qty.id, operator: 'greater_than', value: 50 },
      { property_id: props.twice.id, operator: 'equals', value: '18' },
    ]);
    assert.equal(listing.searchParams.get('filter_op'), 'or');
    assert.equal(listing.searchParams.get('sorts'), null);

    await page.getByTestId('toolbar-sort').click();
    await page.getByTestId('sort-panel').getByText('+ Add sort').click();
    await page.getByTestId('sort-line').first().getByLabel('Property').selectOption({ label: 'T Name' });
    await page.getByTestId('sort-line').first().getByLabel('Direction').selectOption('desc');
    await page.getByTestId('sort-panel').getByText('Apply').click();
    await waitFor('the sorted rows', async () => (await shownNames())[0] === 'Cherries');
    const sorted = sent.filter((r) => r.method === 'GET' && r.url.pathname.endsWith('/rows')).at(-1).url;
    assert.deepEqual(JSON.parse(sorted.searchParams.get('sorts')), [{ property_id: props.name.id, direction: 'desc' }]);
    assert.match(await page.getByTestId('toolbar-filter').innerText(), /Filter\s*2/);
    assert.deepEqual(await shownNames(), ['Cherries', 'Bana']);
  },
);

scenario(
  'a column narrowed past 80 px stops there, and the width saved keeps the filters of the view config',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const handle = page.getByTestId('column-resize').first();
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + 3, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + 3 - 150, box.y + 5, { steps: 5 });
    await page.mouse.up();
    await waitFor('the width on the service', async () => {
      const fresh = await service.call('GET', `/api/v1/databases/${db.id}`);
      return fresh.views[0].config.property_widths?.[props.name.id] === 80;
    });
    const fresh = await service.call('GET', `/api/v1/databases/${db.id}`);
    assert.equal(fresh.views[0].config.filters.length, 2, 'the filters saved before stay');
    assert.equal(fresh.views[0].config.filter_operator, 'or');
    // Clear the query for the scenarios that follow.
    await page.getByTestId('toolbar-filter').click();
    for (let i = 0; i < 2; i++) await page.getByTestId('filter-panel').getByTitle('Remove filter').first().click();
    await page.getByTestId('filter-panel').getByText('Apply').click();
    await page.getByTestId('toolbar-sort').click();
    await page.getByTestId('sort-panel').getByTitle('Remove sort').click();
    await page.getByTestId('sort-panel').getByText('Apply').click();
    await waitFor('all rows again', async () => (await page.getByTestId('table-row').count()) === 3);
  },
);

scenario(
  'columns hide with the footer plural, and "Hide all" leaves the list with no visible columns',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.getByTestId('column-header').nth(2).click();
    await page.getByTestId('column-menu').getByText('Hide column').click();
    assert.equal(await page.getByTestId('hidden-count').innerText(), '1 hidden column');
    // The formula column still computes from a hidden column.
    await page.getByTestId('toolbar-columns').click();
    await page.getByTestId('column-visibility').getByText('Hide all').click();
    assert.equal(await page.getByTestId('hidden-count').innerText(), '4 hidden columns');
    assert.equal(await page.getByTestId('column-header').count(), 0);
    await page.getByTestId('column-visibility').getByText('Show all').click();
    // Its own button closes the open menu rather than opening it again.
    await page.getByTestId('toolbar-columns').click();
    await page.getByTestId('column-visibility').waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('column-header').count(), 4);
  },
);

scenario(
  'a column dragged onto another takes its place, on the service too',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.getByTestId('column-header').nth(2).dragTo(page.getByTestId('column-header').nth(0));
    await waitFor(
      'Status first',
      async () =>
        (await page.getByTestId('column-header').first().innerText()).includes('STATUS') ||
        (await page.getByTestId('column-header').first().innerText()).includes('Status'),
    );
    await waitFor(
      'the order on the service',
      async () => (await service.call('GET', `/api/v1/databases/${db.id}`)).properties[0].id === props.status.id,
    );
    await page.getByTestId('column-header').nth(0).dragTo(page.getByTestId('column-header').nth(2));
    await waitFor(
      'the order back',
      async () =>
        (await service.call('GET', `/api/v1/databases/${db.id}`)).properties.map((p) => p.id).join() ===
        [props.name.id, props.qty.id, props.status.id, props.twice.id].join(),
    );
  },
);

scenario(
  'a row dropped first takes half of the next position, and positions are renumbered once that is no longer between',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const position = async (id) => (await rowsOnService()).find((r) => r.id === id).position;
    assert.deepEqual([await position(rowIds[0]), await position(rowIds[1])], [0, 1]);
    // The first row sits at 0: half of it is 0 again, so every row is renumbered 1, 2, 3.
    await page
      .getByTestId('table-row')
      .nth(2)
      .locator('td')
      .first()
      .dragTo(page.getByTestId('table-row').nth(0).locator('td').first());
    await waitFor('the row first', async () => (await shownNames())[0] === 'Cherries');
    await waitFor(
      'renumbered on the service',
      async () =>
        (await rowsOnService())
          .map((r) => `${r.id}:${r.position}`)
          .sort()
          .join() === [`${rowIds[2]}:1`, `${rowIds[0]}:2`, `${rowIds[1]}:3`].sort().join(),
    );
    // Now the first row is at 1: one dropped before it takes 0.5.
    await page
      .getByTestId('table-row')
      .nth(2)
      .locator('td')
      .first()
      .dragTo(page.getByTestId('table-row').nth(0).locator('td').first());
    await waitFor('half of the next position', async () => (await position(rowIds[1])) === 0.5);
    assert.equal((await shownNames())[0], 'Bana');
  },
);

scenario(
  'view tabs are added and deleted, and the last view cannot be deleted',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.getByTestId('add-view').click();
    await page.getByTestId('add-view-menu').getByText('List').click();
    await page.getByTestId('list-view').waitFor();
    assert.equal(await page.getByTestId('view-tab').nth(1).innerText(), 'List view');
    assert.equal(await page.getByTestId('list-row').count(), 3);
    await page.getByTestId('view-tab').nth(1).hover();
    await page.getByTestId('view-tab').nth(1).getByTestId('delete-view').click();
    await page.getByTestId('table-view').waitFor();
    assert.equal(await page.getByTestId('view-tab').count(), 1);
    await page.getByTestId('view-tab').hover();
    assert.equal(await page.getByTestId('delete-view').count(), 0);
    assert.equal((await service.call('GET', `/api/v1/databases/${db.id}`)).views.length, 1);
  },
);

scenario(
  'the property editor renames, validates formulas live and converts a type change',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const openEditor = async (index) => {
      await page.getByTestId('column-header').nth(index).click();
      await page.getByTestId('column-menu').getByText('Edit property…').click();
      await page.getByTestId('property-editor').waitFor();
    };
    await openEditor(3);
    const formula = page.getByTestId('formula-input');
    await waitFor('names in place of ids', async () => (await formula.inputValue()) === '{Qty}*2');
    await formula.fill('{Nope}*2');
    await page.getByTestId('formula-error').waitFor();
    await formula.fill('{Qty}*3');
    assert.equal(await page.getByTestId('formula-error').count(), 0);
    await page.getByTestId('property-name').fill('Triple');
    await page.getByTestId('property-save').click();
    await page.getByTestId('property-editor').waitFor({ state: 'detached' });
    const saved = (await service.call('GET', `/api/v1/databases/${db.id}`)).properties.find(
      (p) => p.id === props.twice.id,
    );
    assert.equal(saved.name, 'Triple');
    assert.equal(saved.config.formula, `{${props.qty.id}}*3`);

    // Text to number: the conversion dialog counts what becomes empty, then converts.
    await openEditor(0);
    await page.getByTestId('property-type').selectOption('number');
    await page.getByTestId('property-save').click();
    const dialog = page.getByTestId('convert-dialog');
    await dialog.waitFor();
    assert.match(await dialog.getByTestId('convert-counts').innerText(), /Will become empty\s+3/);
    assert.match(await dialog.getByTestId('convert-loss').innerText(), /^3 values cannot be converted/);
    await dialog.getByText('Change type only').click();
    await page.getByTestId('property-editor').waitFor({ state: 'detached' });
    const rows = await rowsOnService();
    assert.ok(
      rows.some((r) => r.cells[props.name.id] === 'Apricots'),
      'change type only keeps the cells',
    );
    assert.equal((await service.call('GET', `/api/v1/databases/${db.id}`)).properties[0].type, 'number');

    await openEditor(0);
    await page.getByTestId('property-type').selectOption('text');
    await page.getByTestId('property-save').click();
    await page.getByTestId('convert-dialog').getByText('Convert values').click();
    await page.getByTestId('property-editor').waitFor({ state: 'detached' });
    assert.equal((await service.call('GET', `/api/v1/databases/${db.id}`)).properties[0].type, 'text');
  },
);

scenario(
  'offline, a filtered view shows the cached rows the service would, and edits sync on reconnect',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await service.takeAway();
    // A failure here must not leave the service away for the scenarios that follow.
    try {
      await badgeSays(page, 'Offline');
      await page.getByTestId('toolbar-filter').click();
      const panel = page.getByTestId('filter-panel');
      await panel.getByText('+ Add filter').click();
      await panel.getByTestId('filter-line').first().getByLabel('Property').selectOption({ label: 'Qty' });
      await panel.getByTestId('filter-line').first().getByLabel('Operator').selectOption('less_than');
      await panel.getByTestId('filter-line').first().getByLabel('Value').fill('50');
      await panel.getByText('Apply').click();
      await waitFor('the cached rows filtered here', async () => (await page.getByTestId('table-row').count()) === 2);
      assert.deepEqual((await shownNames()).sort(), ['Apricots', 'Bana']);
      assert.equal(await page.getByTestId('offline-filter-notice').count(), 0);

      await cell(0, 1).click();
      await page.keyboard.type('12');
      await page.keyboard.press('Enter');
      await waitFor('a queued change', async () => (await invokeNative(page, 'get_sync_queue_count')) > 0);
    } finally {
      await service.bringBack();
    }
    await waitFor('the offline edit on the service', async () =>
      (await rowsOnService()).some((r) => r.cells[props.qty.id] === 12),
    );
  },
);

scenario(
  'scrolling draws other rows into the same row elements, and the focused and the editing cell stay with their rows',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const [workspace] = await service.call('GET', '/api/v1/workspaces');
    const long = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Long' });
    const column = (name) => service.call('POST', `/api/v1/databases/${long.id}/properties`, { name, type: 'text' });
    const name = await column('Name');
    for (let i = 1; i <= 8; ++i) await column(`Gap ${i}`);
    const far = await column('Far');
    for (let i = 1; i <= 80; ++i)
      await service.call('POST', `/api/v1/databases/${long.id}/rows`, {
        cells: { [name.id]: `Row ${i}`, [far.id]: `Far ${i}` },
      });
    await page.goto(`${stack.devhost.url}/app/page/${long.page_id}`);
    await page.getByTestId('table-row').first().waitFor();
    const scrollTo = (top) =>
      page.evaluate((top) => {
        document.querySelector('[data-testid="table-view"] > div').scrollTop = top;
      }, top);
    const drawn = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('[data-testid="table-row"]')].map((tr) => ({
          name: tr.querySelector('td:nth-child(2)').innerText.trim(),
          marked: tr.dataset.seen === '1',
        })),
      );
    const focusedRow = () =>
      page.evaluate(() => document.activeElement?.closest('[data-testid="table-row"]')?.innerText.trim() ?? null);

    await page.evaluate(() => {
      for (const tr of document.querySelectorAll('[data-testid="table-row"]')) tr.dataset.seen = '1';
    });
    const before = await drawn();
    await scrollTo(20 * 34);
    await waitFor('other rows drawn', async () => (await drawn())[0].name !== before[0].name);
    const after = await drawn();
    assert.ok(
      after.every((row) => row.marked),
      'no new row elements',
    );
    const first = Number(after[0].name.split(' ')[1]);
    assert.deepEqual(
      after.map((row) => row.name),
      after.map((_, i) => `Row ${first + i}`),
    );

    const row = (text) => page.getByTestId('table-row').filter({ hasText: new RegExp(`^\\s*\\d+\\s*${text}\\s*$`) });
    await row('Row 25').getByTestId('table-cell').first().focus();
    await scrollTo(22 * 34);
    await waitFor('the rows moved on', async () => (await drawn())[0].name !== after[0].name);
    assert.match(await focusedRow(), /(^|\s)Row 25(\s|$)/);
    await scrollTo(70 * 34);
    await waitFor('the focused row scrolled away', async () => (await focusedRow()) === null);

    await scrollTo(0);
    await row('Row 3').getByTestId('table-cell').first().click();
    await editorFocused();
    await page.keyboard.press('End');
    await page.keyboard.type(' draft');
    await scrollTo(6 * 34);
    await waitFor('the rows moved on', async () => (await drawn())[0].name !== 'Row 1');
    assert.equal(
      await page.evaluate(() => document.activeElement?.value),
      'Row 3 draft',
      'the editor kept its text and the focus',
    );
    await page.keyboard.press('Escape');
    await waitFor('the edited cell focused', async () => (await focusedRow()) !== null);
    assert.match(await focusedRow(), /(^|\s)Row 3(\s|$)/);

    // Cells of columns far out of sight get their content once the box is scrolled to them.
    const farCell = page.getByTestId('table-row').first().getByTestId('table-cell').last();
    assert.equal((await farCell.innerText()).trim(), '');
    await page.evaluate(() => {
      const box = document.querySelector('[data-testid="table-view"] > div');
      box.scrollLeft = box.scrollWidth;
    });
    await waitFor('the far column drawn', async () => /^Far \d+$/.test((await farCell.innerText()).trim()));
  },
);
