// A database as a new user meets it and as stored data makes it: every menu of the container is
// seen whole and chosen with the mouse in a large and a small window, a formula cycle that got
// into the stored properties opens fine and cannot be stored anew, and a day the calendar lacks
// stays the text it was in a cell, a conversion and a CSV import.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startAccountStack } from '../support/account.mjs';
import { scenario } from '../support/scenario.mjs';
import { outDir, waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';
import { expectMenuItemsVisible, expectVisible } from '../support/visibility.mjs';

const EMAIL = 'reach@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const SIZES = [
  [1200, 800],
  [800, 600],
];
const shots = join(outDir, 'database-reach');

let stack;
let service;
let workspace;

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  await signIn(stack, EMAIL, PASSWORD);
  mkdirSync(shots, { recursive: true });
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;

async function newDatabase(title, properties) {
  const db = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title });
  const props = {};
  for (const [key, name, type, config] of properties)
    props[key] = await service.call('POST', `/api/v1/databases/${db.id}/properties`, {
      name,
      type,
      config: config ?? {},
    });
  return { db, props };
}

const addRow = (db, cells) => service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells });

async function openDatabase(db) {
  await page().goto(`${stack.devhost.url}/app/page/${db.page_id}`);
  await page().getByTestId('database-container').waitFor();
}

/** A press and release of the mouse at the centre of the element, as a person clicks. */
async function mouseClick(locator) {
  await locator.waitFor({ state: 'visible' });
  const box = await locator.boundingBox();
  assert.ok(box, `${locator} has a box`);
  await page().mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

/** Closes a menu as a person does: a click on an empty spot of the page, away from the database. */
const clickAway = () => page().mouse.click(5, page().viewportSize().height - 5);

scenario(
  'every menu of the container is seen whole, and "+" adds a kanban view with the mouse alone',
  () => stack?.page,
  async () => {
    const { db, props } = await newDatabase('Reach', [
      ['name', 'Name', 'text'],
      [
        'status',
        'Status',
        'select',
        {
          options: [
            { id: 'o1', label: 'Todo', color: 'gray' },
            { id: 'o2', label: 'Doing', color: 'blue' },
            { id: 'o3', label: 'Done', color: 'green' },
          ],
        },
      ],
      ['due', 'Due', 'date'],
    ]);
    for (const [name, status] of [
      ['First', 'o1'],
      ['Second', 'o2'],
    ])
      await addRow(db, { [props.name.id]: name, [props.status.id]: status });

    for (const [width, height] of SIZES) {
      await page().setViewportSize({ width, height });
      await openDatabase(db);
      await page().getByTestId('table-row').first().waitFor();
      const size = `${width}x${height}`;

      await mouseClick(page().getByTestId('add-view'));
      await expectMenuItemsVisible(page(), page().getByTestId('add-view-menu'), '[role="menuitem"]');
      await clickAway();
      await page().getByTestId('add-view-menu').waitFor({ state: 'detached' });

      for (const [button, panel] of [
        ['toolbar-columns', 'column-visibility'],
        ['toolbar-filter', 'filter-panel'],
        ['toolbar-sort', 'sort-panel'],
      ]) {
        await mouseClick(page().getByTestId(button));
        await expectMenuItemsVisible(page(), page().getByTestId(panel), 'button, select, input');
        await clickAway();
        await page().getByTestId(panel).waitFor({ state: 'detached' });
      }

      await mouseClick(page().getByTestId('column-header').nth(1));
      await expectMenuItemsVisible(page(), page().getByTestId('column-menu'), '[role="menuitem"], button');
      await page().keyboard.press('Escape');
      await clickAway();

      // The select editor's list of the last row opens below the table's last line.
      await mouseClick(page().getByTestId('table-row').last().getByTestId('table-cell').nth(1));
      await expectMenuItemsVisible(page(), page().getByRole('listbox'), 'button');
      await page().screenshot({ path: join(shots, `select-editor-${size}.png`) });
      await page().keyboard.press('Escape');
      await clickAway();
      await page().screenshot({ path: join(shots, `tabs-${size}.png`) });
    }

    // At 800x600, with the mouse alone: "+", then "Kanban".
    await mouseClick(page().getByTestId('add-view'));
    const kanban = page().getByTestId('add-view-menu').getByRole('menuitem', { name: 'Kanban' });
    await expectVisible(page(), kanban, { label: 'the Kanban item' });
    await mouseClick(kanban);
    // Without a grouping property yet, the board asks for one.
    await page().getByTestId('kanban-no-group').waitFor();
    const tab = page().getByTestId('view-tab').filter({ hasText: 'Kanban view' });
    await waitFor('the new tab is active', async () => (await tab.getAttribute('data-active')) === 'true');
    await expectVisible(page(), tab, { label: 'the Kanban view tab' });
    const views = (await service.call('GET', `/api/v1/databases/${db.id}`)).views.map((v) => v.type);
    assert.deepEqual(views, ['table', 'kanban']);
    await page().screenshot({ path: join(shots, 'kanban-added-800x600.png') });
  },
);

/** The service's own SQLite file: the one way left to store a cycle, as older services did. */
function storeFormulaDirectly(propertyId, formula) {
  const require = createRequire(fileURLToPath(new URL('../../devservice/package.json', import.meta.url)));
  const Database = require('better-sqlite3');
  const file = join(stack.root, 'service', 'devservice.db');
  const sqlite = new Database(file);
  try {
    sqlite.pragma('busy_timeout = 10000');
    sqlite
      .prepare('UPDATE database_properties SET config = ? WHERE id = ?')
      .run(JSON.stringify({ formula }), propertyId);
  } finally {
    sqlite.close();
  }
}

scenario(
  'a stored formula cycle opens in a table of 50 rows, and neither the editor nor the service stores a new one',
  () => stack?.page,
  async () => {
    await page().setViewportSize({ width: 1200, height: 800 });
    const count = 10;
    const { db, props } = await newDatabase('Loops', [
      ['name', 'Name', 'text'],
      ['qty', 'Qty', 'number'],
    ]);
    const formulas = [];
    for (let i = 0; i < count; i++)
      formulas.push(
        await service.call('POST', `/api/v1/databases/${db.id}/properties`, {
          name: `F${i}`,
          type: 'formula',
          config: { formula: `{${props.qty.id}} + ${i}` },
        }),
      );
    // Each formula references all the others: cycles everywhere.
    for (const [i, f] of formulas.entries()) {
      const others = formulas.filter((_, j) => j !== i).map((o) => `{${o.id}}`);
      storeFormulaDirectly(f.id, `MAX(${others.join(', ')}) + {${props.qty.id}}`);
    }
    for (let i = 0; i < 50; i++) await addRow(db, { [props.name.id]: `Row ${i}`, [props.qty.id]: i });

    await openDatabase(db);
    await waitFor(
      '50 rows in the table',
      async () => (await page().getByTestId('row-count').innerText()) === '50 rows',
    );
    // The formula cells of the cut cycle are empty, the plain ones shown.
    const first = page().getByTestId('table-row').first().getByTestId('table-cell');
    assert.equal((await first.nth(1).innerText()).trim(), '0');
    assert.equal((await first.nth(2).innerText()).trim(), '');

    // The service's filtered listing on a cyclic formula answers (it used to hold the event loop).
    const filters = JSON.stringify([{ property_id: formulas[0].id, operator: 'is_empty', value: '' }]);
    const listed = await service.call('GET', `/api/v1/databases/${db.id}/rows?filters=${encodeURIComponent(filters)}`);
    assert.equal(listed.length, 50, 'a cut cycle gives no value in any row');

    // A new cycle: 400 with the message, for an update through the API.
    const refused = await fetch(`${stack.service.url}/api/v1/databases/${db.id}/properties/${props.qty.id}`, {
      method: 'PATCH',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${service.token}` },
      body: JSON.stringify({ type: 'formula', config: { formula: `{${formulas[0].id}} * 2` } }),
    });
    assert.equal(refused.status, 400);
    assert.deepEqual(await refused.json(), { error: 'Circular reference detected' });

    // The editor checks the properties as they are when it saves: G is opened while it is a plain
    // formula, then another user makes F0 reference it.
    const g = await service.call('POST', `/api/v1/databases/${db.id}/properties`, {
      name: 'G',
      type: 'formula',
      config: { formula: `{${props.qty.id}}` },
    });
    await openDatabase(db);
    await page().getByTestId('table-row').first().waitFor();
    await page().getByTestId('column-header').filter({ hasText: /^G$/i }).click();
    await page().getByTestId('column-menu').getByText('Edit property…').click();
    const formula = page().getByTestId('formula-input');
    await waitFor('names in place of ids', async () => (await formula.inputValue()) === '{Qty}');
    const name = await service.call('POST', `/api/v1/databases/${db.id}/properties`, {
      name: 'H',
      type: 'formula',
      config: { formula: `{${g.id}} + 1` },
    });
    await formula.fill('{H} + 1');
    await page().getByTestId('property-save').click();
    await page().getByText('Circular reference detected').first().waitFor();
    const stored = (await service.call('GET', `/api/v1/databases/${db.id}`)).properties.find((p) => p.id === g.id);
    assert.equal(stored.config.formula, `{${props.qty.id}}`);
    assert.ok(name.id);
  },
);

scenario(
  'a day the calendar lacks stays what it was in a cell, a conversion and a CSV import',
  () => stack?.page,
  async () => {
    const { db, props } = await newDatabase('Days', [
      ['name', 'Name', 'text'],
      ['due', 'Due', 'date'],
      ['when', 'When', 'text'],
    ]);
    await addRow(db, {
      [props.name.id]: 'Leap',
      [props.due.id]: { start: '2024-02-30' },
      [props.when.id]: '2023-02-29T10:00:00Z',
    });
    await addRow(db, {
      [props.name.id]: 'Fine',
      [props.due.id]: { start: '2024-03-05' },
      [props.when.id]: '2024-03-05T10:00:00Z',
    });
    await page().setViewportSize({ width: 1200, height: 800 });
    await openDatabase(db);
    const cell = (row, column) => page().getByTestId('table-row').nth(row).getByTestId('table-cell').nth(column);
    await waitFor(
      'the impossible day shown as written',
      async () => (await cell(0, 1).innerText()).trim() === '2024-02-30',
    );
    assert.match(await cell(1, 1).innerText(), /Mar 5, 2024/);

    // Text to date: the impossible day is counted as becoming empty, not as converting.
    const openEditor = async (index) => {
      await page().getByTestId('column-header').nth(index).click();
      await page().getByTestId('column-menu').getByText('Edit property…').click();
      await page().getByTestId('property-editor').waitFor();
    };
    await openEditor(2);
    await page().getByTestId('property-type').selectOption('date');
    await page().getByTestId('property-save').click();
    const dialog = page().getByTestId('convert-dialog');
    await dialog.waitFor();
    const counts = await dialog.getByTestId('convert-counts').innerText();
    assert.match(counts, /Will convert successfully\s+1/);
    assert.match(counts, /Will become empty\s+1/);
    await dialog.getByText('Change type only').click();
    await page().getByTestId('property-editor').waitFor({ state: 'detached' });

    // Date to text: the day stays the text it was, never 1 March.
    await openEditor(1);
    await page().getByTestId('property-type').selectOption('text');
    await page().getByTestId('property-save').click();
    await page().getByTestId('convert-dialog').getByText('Convert values').click();
    await page().getByTestId('property-editor').waitFor({ state: 'detached' });
    await waitFor('the converted cells on the service', async () => {
      const rows = await service.call('GET', `/api/v1/databases/${db.id}/rows`);
      const byName = Object.fromEntries(rows.map((r) => [r.cells[props.name.id], r.cells[props.due.id]]));
      return byName.Leap === '2024-02-30' && byName.Fine === '2024-03-05';
    });

    // A CSV import into a date column keeps the impossible day as its text.
    const target = await newDatabase('Imported', [
      ['name', 'Name', 'text'],
      ['due', 'Due', 'date'],
    ]);
    await addRow(target.db, { [target.props.name.id]: 'Existing' });
    await openDatabase(target.db);
    await page().getByTestId('toolbar-import').click();
    const csv = page().getByTestId('csv-dialog');
    await csv.getByTestId('csv-file-input').setInputFiles({
      name: 'days.csv',
      mimeType: 'text/csv',
      buffer: Buffer.from('Name,Due\nLeap,2024-02-30\nFine,2024-03-05\nBasic,20240306\n', 'utf8'),
    });
    await csv.getByTestId('csv-import').click();
    await csv.waitFor({ state: 'detached' });
    const rows = await service.call('GET', `/api/v1/databases/${target.db.id}/rows`);
    const due = Object.fromEntries(rows.map((r) => [r.cells[target.props.name.id], r.cells[target.props.due.id]]));
    assert.deepEqual(due, {
      Existing: undefined,
      Leap: '2024-02-30',
      Fine: { start: '2024-03-05' },
      Basic: { start: '2024-03-06' },
    });
  },
);
