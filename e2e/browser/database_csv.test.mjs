// CSV import on the real service and native cache: an empty file, a header-only file, columns
// created before the rows in file order with the default column removed and the unconvertible
// values named, a failure midway, and 1,000 rows with the progress shown.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';

const EMAIL = 'csv@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let workspace;
let db;
let defaultProp;
const sent = [];

before(async () => {
  ({ stack, service, workspace } = await startAccountStack(EMAIL, PASSWORD));
  db = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Imports' });
  defaultProp = await service.call('POST', `/api/v1/databases/${db.id}/properties`, {
    name: 'Name',
    type: 'text',
    config: {},
  });
  stack.page.on('request', (request) => {
    const url = new URL(request.url());
    if (request.method() !== 'GET' && url.pathname.startsWith('/api/v1/databases/'))
      sent.push({ method: request.method(), path: url.pathname, body: request.postData() });
  });
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;
const dialog = () => page().getByTestId('csv-dialog');
const choose = (name, text) =>
  dialog()
    .getByTestId('csv-file-input')
    .setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(text, 'utf8') });
const rowsOf = (id) => service.call('GET', `/api/v1/databases/${id}/rows`);

async function openImport(database) {
  await page().goto(`${stack.devhost.url}/app/page/${database.page_id}`);
  await page().getByTestId('toolbar-import').click();
  await dialog().waitFor();
}

scenario(
  'an empty file is refused with a toast, and a header-only file imports nothing',
  () => stack?.page,
  async () => {
    await signIn(stack, EMAIL, PASSWORD);
    await openImport(db);
    await choose('empty.csv', '');
    await page().getByText('CSV file is empty or invalid').waitFor();
    assert.equal(await dialog().getByTestId('csv-drop-zone').count(), 1);

    await choose('headers.csv', 'Title,Qty\n');
    await dialog().getByTestId('csv-columns').waitFor();
    assert.equal((await dialog().getByTestId('csv-import').innerText()).trim(), 'Create 2 column(s) & import 0 rows');
    const before = sent.length;
    await dialog().getByTestId('csv-import').click();
    await dialog().getByTestId('csv-another-file').click();
    await dialog().getByTestId('csv-drop-zone').waitFor();
    // Checked once the dialog has moved on, so a request the click started has been seen.
    assert.equal(sent.length, before, 'nothing sent');
  },
);

scenario(
  'columns are created first, then the rows in file order; the unmapped default column goes and lost values are named',
  () => stack?.page,
  async () => {
    const lines = ['\uFEFFTitle,Qty,Status,Title'];
    for (let i = 1; i <= 10; i++) lines.push(`Item ${i},${i === 4 ? 'lots' : i},${i % 2 ? 'Open' : 'Done'},Alt ${i}`);
    await choose('items.csv', `${lines.join('\r\n')}\r\n`);
    await dialog().getByTestId('csv-columns').waitFor();
    const columns = dialog().getByTestId('csv-column');
    assert.equal(await columns.count(), 4, 'both Title columns kept');
    assert.equal(await columns.nth(0).locator('td').first().innerText(), 'Title', 'no byte-order mark in the header');
    assert.equal(await columns.nth(1).getByTestId('csv-type').inputValue(), 'number');
    assert.equal(await columns.nth(2).getByTestId('csv-type').inputValue(), 'select');
    const before = sent.length;
    await dialog().getByTestId('csv-import').click();
    await dialog().waitFor({ state: 'detached' });
    await page()
      .getByText(
        'Imported 10 rows with 4 new columns (1 default column removed). 1 value could not be converted: Qty "lots"',
      )
      .waitFor();

    const calls = sent.slice(before).map((r) => `${r.method} ${r.path.replace(`/api/v1/databases/${db.id}`, '')}`);
    assert.deepEqual(calls, [
      ...Array(4).fill('POST /properties'),
      ...Array(10).fill('POST /rows'),
      `DELETE /properties/${defaultProp.id}`,
    ]);
    const props = JSON.parse(sent[before].body);
    assert.deepEqual([props.name, props.type], ['Title', 'text']);
    assert.equal(JSON.parse(sent[before + 3].body).name, 'Title (2)');
    const rows = await rowsOf(db.id);
    const fresh = await service.call('GET', `/api/v1/databases/${db.id}`);
    const byName = Object.fromEntries(fresh.properties.map((p) => [p.name, p]));
    assert.deepEqual(Object.keys(byName).sort(), ['Qty', 'Status', 'Title', 'Title (2)']);
    assert.deepEqual(
      rows.map((r) => r.cells[byName.Title.id]),
      Array.from({ length: 10 }, (_, i) => `Item ${i + 1}`),
    );
    assert.deepEqual(rows.map((r) => r.cells[byName['Title (2)'].id]).slice(0, 2), ['Alt 1', 'Alt 2']);
    assert.equal(rows[3].cells[byName.Qty.id], undefined);
    assert.equal(rows[4].cells[byName.Qty.id], 5);
    await waitFor('the rows shown', async () => (await page().getByTestId('table-row').count()) === 10);
  },
);

scenario(
  'a failure midway keeps the dialog with its button enabled again',
  () => stack?.page,
  async () => {
    let rowCalls = 0;
    await page().route('**/api/v1/databases/*/rows', (route) => {
      if (route.request().method() === 'POST' && ++rowCalls === 3)
        return route.fulfill({
          status: 400,
          contentType: 'application/json',
          body: JSON.stringify({ error: 'Row refused' }),
        });
      return route.fallback();
    });
    try {
      await page().getByTestId('toolbar-import').click();
      await choose('more.csv', 'Title\nm1\nm2\nm3\nm4\n');
      await dialog().getByTestId('csv-import').click();
      await page().getByText('Row refused').waitFor();
      await waitFor('the button enabled again', () => dialog().getByTestId('csv-import').isEnabled());
      assert.equal((await dialog().getByTestId('csv-import').innerText()).trim(), 'Import 4 rows');
      assert.equal((await rowsOf(db.id)).length, 12, 'the two rows made before the failure stay');
    } finally {
      await page().unroute('**/api/v1/databases/*/rows');
    }
    await dialog().getByText('Cancel').click();
  },
);

scenario(
  '1,000 rows import one by one with the progress shown',
  () => stack?.page,
  async () => {
    const big = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Big import' });
    await service.call('POST', `/api/v1/databases/${big.id}/properties`, { name: 'Name', type: 'text', config: {} });
    await openImport(big);
    const lines = ['Name,Score'];
    for (let i = 1; i <= 1000; i++) lines.push(`Row ${i},${i}`);
    await choose('big.csv', lines.join('\n'));
    await dialog().getByTestId('csv-import').click();
    await waitFor('progress part-way', async () => {
      const text = await dialog()
        .getByTestId('csv-progress-text')
        .innerText()
        .catch(() => '');
      const done = Number(/^(\d+) of 1000 rows$/.exec(text)?.[1] ?? 0);
      return done > 0 && done < 1000;
    });
    await page().getByText('Imported 1000 rows with 1 new column').waitFor({ timeout: 600_000 });
    const rows = await rowsOf(big.id);
    assert.equal(rows.length, 1000);
    assert.equal(
      rows[999].cells[Object.keys(rows[999].cells).find((k) => rows[999].cells[k] === 'Row 1000')],
      'Row 1000',
    );
  },
);
