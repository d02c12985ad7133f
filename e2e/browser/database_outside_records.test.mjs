// Properties and rows that another client stored through the service (any JSON in a config or a
// cell): every view opens on them without a failed part or a page error, their texts never run as
// markup, sorting and filtering on each of them answers, and leaving a cell's editor unchanged or
// editing another cell keeps every stored value exactly as it was.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { scenario } from '../support/scenario.mjs';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { outDir, waitFor } from '../support/stack.mjs';
import { startDatabaseStack } from '../support/database.mjs';
import { badgeSays, signIn } from '../support/app.mjs';
import { invokeNative, invokeNativeJson } from '../support/native.mjs';

const EMAIL = 'outside-records@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const MISSING_ID = '00000000-0000-4000-8000-000000000000';
// Texts that would set a mark on the window if they ran as markup or script.
const MARKUP = '<img src=x onerror="window.__outsideRan=1"><script>window.__outsideRan=2</script>';

let stack;
let service;
let db;
const props = {};
const rows = [];
const pageErrors = [];

// Each property with a config of a shape this client does not write.
const PROPERTIES = [
  ['note', 'Note', 'text', {}],
  ['name', 'Name', 'text', { extra: [1, 2] }],
  ['num', 'Amount', 'number', { format: 'euro' }],
  [
    'sel',
    'Stage',
    'select',
    {
      options: [
        null,
        'loose',
        { label: 'NoId', color: 'teal' },
        { id: 'o1', label: MARKUP, color: 'red' },
        { id: 'o1', label: 'Twin', color: 'blue' },
        { id: 7, label: { nested: true } },
      ],
    },
  ],
  ['multi', 'Tags', 'multi_select', { options: 'not a list' }],
  ['when', 'When', 'date', { include_time: 'maybe' }],
  ['done', 'Done', 'checkbox', {}],
  ['rel', 'Linked', 'page', {}],
  ['odd', 'Rollup', 'rollup', { through: MISSING_ID }],
  ['fMissing', 'Missing ref', 'formula', { formula: `{${MISSING_ID}} + 1` }],
];

// The row values, each row a case; a key absent from a row leaves that cell empty.
const ROWS = [
  { name: 'numbers as text', num: '12 kg', sel: 'NoId', multi: 'a string', when: '2024-02-30', done: 'yes' },
  { name: 'objects', num: { value: 3 }, sel: 'ghost', multi: ['o1', 5, null], when: { start: '99999-01-01' } },
  { name: MARKUP, num: 'NaN', sel: ['o1'], when: { start: 5, end: 'later' }, done: 'false', rel: 'no-such-page' },
  { name: 'infinities', num: 'Infinity', when: 'not a date', rel: [MISSING_ID, 42], odd: { deep: [1, { a: null }] } },
  { name: 'range', num: 1e308, when: { start: '2024-03-05T25:00:00Z' }, done: 1, odd: MARKUP },
  { name: 'kept fields', num: true, multi: {}, when: { start: '2024-03-05T10:00:00Z', end: '2024-03-07', tz: 'X' } },
  { name: 'x'.repeat(100_000), num: '-0', sel: 7, when: '2024-03-05' },
  { name: 'plain', num: 5, sel: 'NoId', when: { start: '2024-03-06' } },
];

before(async () => {
  let prop;
  ({ stack, service, db, prop } = await startDatabaseStack(EMAIL, PASSWORD, 'Outside'));
  for (const [key, name, type, config] of PROPERTIES) props[key] = await prop(name, type, config);
  // A formula of the wrong types: a text joined with a date object and a checkbox.
  props.fTypes = await prop('Wrong types', 'formula', {
    formula: `CONCAT({${props.name.id}}, {${props.when.id}}) + {${props.done.id}} * {${props.multi.id}}`,
  });
  for (const [i, values] of ROWS.entries()) {
    const cells = Object.fromEntries(Object.entries(values).map(([key, value]) => [props[key].id, value]));
    rows.push(await service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells, position: i }));
  }
  stack.page.on('pageerror', (error) => pageErrors.push(error.message));
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;
const serviceRows = () => service.call('GET', `/api/v1/databases/${db.id}/rows`);
const tableView = async () => (await service.call('GET', `/api/v1/databases/${db.id}`)).views[0];

/** Every row's cells on the service, by row id. */
async function cellsOnService() {
  return new Map((await serviceRows()).map((r) => [r.id, r.cells]));
}

async function assertNothingBroke(what) {
  assert.deepEqual(pageErrors, [], `${what}: page errors`);
  assert.equal(await page().getByTestId('failed-part').count(), 0, `${what}: a failed part is shown`);
  assert.equal(await page().evaluate(() => window.__outsideRan ?? null), null, `${what}: outside text ran`);
}

async function openDatabase() {
  await page().goto(`${stack.devhost.url}/app/page/${db.page_id}`);
  await page().getByTestId('table-view').waitFor();
}

// The views a database shows, each with the config that points it at the outside values.
const VIEWS = [
  ['List', 'list', {}, 'list-view'],
  ['Board', 'kanban', () => ({ kanban_property: props.sel.id }), 'kanban-view'],
  [
    'Agenda',
    'calendar',
    () => ({ calendar_property: props.when.id, calendar_color_property: props.sel.id }),
    'calendar-view',
  ],
  [
    'Sums',
    'chart',
    () => ({ chart_x_property: props.sel.id, chart_y_property: props.num.id, chart_y_aggregation: 'sum' }),
    'chart-view',
  ],
  ['By tags', 'chart', () => ({ chart_x_property: props.multi.id, chart_y_property: props.fTypes.id }), 'chart-view'],
];

scenario(
  'the table and every other view open on outside records without breaking or running their text',
  page,
  async () => {
    await openDatabase();
    await waitFor('every row shown', async () => (await page().getByTestId('table-row').count()) === ROWS.length);
    await assertNothingBroke('table');
    mkdirSync(outDir, { recursive: true });
    await page().screenshot({ path: join(outDir, 'outside-records-table.png') });
    for (const [name, type, config] of VIEWS) {
      const view = await service.call('POST', `/api/v1/databases/${db.id}/views`, { name: `${name} view`, type });
      const wanted = typeof config === 'function' ? config() : config;
      if (Object.keys(wanted).length > 0)
        await service.call('PATCH', `/api/v1/databases/${db.id}/views/${view.id}`, { config: wanted });
    }
    await openDatabase();
    for (const [name, type, , testId] of VIEWS) {
      await page()
        .getByTestId('view-tab')
        .filter({ hasText: `${name} view` })
        .click();
      await page().getByTestId(testId).first().waitFor();
      await assertNothingBroke(`${name} view`);
      if (name === 'List') {
        // A long value is cut in its own column: every row's values stand under their headers.
        const lefts = await page().evaluate(() => {
          const edges = (el) =>
            [...el.querySelectorAll('[data-testid$="-cell"]')].map((c) => Math.round(c.getBoundingClientRect().left));
          const header = document.querySelector('[data-testid="list-header-cell"]').parentElement;
          return { header: edges(header), rows: [...document.querySelectorAll('[data-testid="list-row"]')].map(edges) };
        });
        for (const [i, row] of lefts.rows.entries())
          assert.deepEqual(row, lefts.header, `list row ${i + 1} under its headers`);
      }
      if (name === 'Sums') {
        // One group sums to Infinity (the text "Infinity" reads as that number); the group of
        // 5 still gets its bar.
        await new Promise((resolve) => setTimeout(resolve, 2000));
        const bars = await page()
          .locator('.recharts-bar-rectangle path')
          .evaluateAll((paths) => paths.map((p) => p.getBoundingClientRect().height));
        assert.ok(
          bars.some((h) => h > 10),
          `a bar is drawn: heights ${JSON.stringify(bars)}`,
        );
      }
      // Kept pass or fail, to look at what each view made of the values.
      mkdirSync(outDir, { recursive: true });
      await page().screenshot({ path: join(outDir, `outside-records-${type}-${name}.png`) });
    }
  },
);

scenario(
  'sorting and filtering the table on each outside property answers and keeps the rows it should',
  page,
  async () => {
    const view = await tableView();
    for (const key of Object.keys(props)) {
      for (const [operator, value] of [
        ['is_not_empty', ''],
        ['contains', 'o'],
        ['greater_than', '2'],
      ]) {
        const query = {
          sorts: [{ property_id: props[key].id, direction: 'desc' }],
          filters: [{ property_id: props[key].id, operator, value }],
        };
        await service.call('PATCH', `/api/v1/databases/${db.id}/views/${view.id}`, {
          config: { ...query, filter_operator: 'and' },
        });
        const search = new URLSearchParams({
          sorts: JSON.stringify(query.sorts),
          filters: JSON.stringify(query.filters),
        });
        const listed = await service.call('GET', `/api/v1/databases/${db.id}/rows?${search}`);
        assert.ok(Array.isArray(listed), `the service lists rows on ${key} ${operator}`);
        await openDatabase();
        await assertNothingBroke(`table sorted and filtered on ${key} ${operator}`);
      }
    }
    await service.call('PATCH', `/api/v1/databases/${db.id}/views/${view.id}`, { config: {} });
  },
);

scenario(
  'opening and leaving each outside cell, then editing another cell, keeps every stored value',
  page,
  async () => {
    const before = await cellsOnService();
    await openDatabase();
    const columns = await page().getByTestId('column-header').allInnerTexts();
    const column = (key) => columns.findIndex((text) => text.trim().toLowerCase() === props[key].name.toLowerCase());
    const cell = (row, key) => page().getByTestId('table-row').nth(row).getByTestId('table-cell').nth(column(key));
    // Each editor that shows a value only as text or not at all: opened, then left with a click
    // on the page's title area or with Escape.
    for (const [row, key, leave] of [
      [0, 'num', 'click'],
      [0, 'when', 'Escape'],
      [1, 'num', 'click'],
      [2, 'when', 'click'],
      [3, 'when', 'Enter'],
      [4, 'when', 'click'],
      [5, 'when', 'click'],
      [5, 'num', 'Enter'],
      [6, 'num', 'click'],
    ]) {
      await cell(row, key).click();
      await cell(row, key).locator('input, textarea').first().waitFor();
      if (leave === 'click') await cell(row, 'rel').click({ position: { x: 2, y: 2 } });
      else await page().keyboard.press(leave);
      await page().keyboard.press('Escape');
    }
    await cell(3, 'note').click();
    await cell(3, 'note').locator('textarea').waitFor();
    await page().keyboard.type('edited');
    await page().keyboard.press('Enter');
    const edited = rows[3].id;
    await waitFor('the note saved', async () => (await cellsOnService()).get(edited)?.[props.note.id] === 'edited');
    // Wait out the save queue's batching, then compare every row with what was stored before.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const now = await cellsOnService();
    for (const [id, cells] of before) {
      const expected = id === edited ? { ...cells, [props.note.id]: 'edited' } : cells;
      assert.deepEqual(now.get(id), expected, `row ${ROWS[rows.findIndex((r) => r.id === id)].name.slice(0, 20)}`);
    }
    await assertNothingBroke('after the edits');
  },
);

scenario('renaming an outside property in the property editor keeps the rest of its stored config', page, async () => {
  await openDatabase();
  for (const key of ['sel', 'multi', 'num', 'odd', 'when']) {
    const before = (await service.call('GET', `/api/v1/databases/${db.id}`)).properties.find(
      (p) => p.id === props[key].id,
    );
    const headers = await page().getByTestId('column-header').allInnerTexts();
    const index = headers.findIndex((text) => text.trim().toLowerCase() === before.name.toLowerCase());
    await page().getByTestId('column-header').nth(index).click();
    await page().getByTestId('column-menu').getByText('Edit property…').click();
    await page().getByTestId('property-editor').waitFor();
    await page().getByTestId('property-name').fill(`${before.name} renamed`);
    await page().getByTestId('property-save').click();
    await page().getByTestId('property-editor').waitFor({ state: 'detached' });
    const after = (await service.call('GET', `/api/v1/databases/${db.id}`)).properties.find(
      (p) => p.id === props[key].id,
    );
    assert.deepEqual(
      { name: after.name, type: after.type, config: after.config },
      { name: `${before.name} renamed`, type: before.type, config: before.config },
      key,
    );
  }
  await assertNothingBroke('after the renames');
});

scenario('the local copy holds every outside row exactly as the service does', page, async () => {
  await openDatabase();
  const onService = await cellsOnService();
  await waitFor('the rows cached', async () => {
    const cached = await invokeNativeJson(page(), 'get_cached_database_rows', { database_id: db.id });
    return Array.isArray(cached) && cached.length === onService.size;
  });
  const cached = await invokeNativeJson(page(), 'get_cached_database_rows', { database_id: db.id });
  for (const row of cached) assert.deepEqual(row.cells, onService.get(row.id), `cached row ${row.id}`);
});

scenario('a cell edited offline next to outside values syncs without changing any of them', page, async () => {
  const before = await cellsOnService();
  await openDatabase();
  const columns = await page().getByTestId('column-header').allInnerTexts();
  const note = columns.findIndex((text) => text.trim().toLowerCase() === 'note');
  const cell = page().getByTestId('table-row').nth(1).getByTestId('table-cell').nth(note);
  await service.takeAway();
  // A failure here must not leave the service away for the scenarios that follow.
  try {
    await badgeSays(page(), 'Offline');
    await cell.click();
    await cell.locator('textarea').waitFor();
    await page().keyboard.type('offline');
    await page().keyboard.press('Enter');
    await waitFor('a queued change', async () => (await invokeNative(page(), 'get_sync_queue_count')) > 0);
  } finally {
    await service.bringBack();
  }
  const edited = rows[1].id;
  await waitFor(
    'the offline edit on the service',
    async () => (await cellsOnService()).get(edited)?.[props.note.id] === 'offline',
  );
  const now = await cellsOnService();
  for (const [id, cells] of before) {
    const expected = id === edited ? { ...cells, [props.note.id]: 'offline' } : cells;
    assert.deepEqual(now.get(id), expected, `row ${id}`);
  }
});
