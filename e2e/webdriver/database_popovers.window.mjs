// The database pop-ups of the real program window (ombry-desktop-test under WebKitWebDriver, Xvfb,
// against the development service), opened with real clicks and closed with a real Escape through
// the X server: each closes with the key, and the page stays as it was.
// Pictures before and after each Escape are kept in e2e/out/ (window-popover-*.png).
// Usage: node --test database_popovers.window.mjs, OMBRY_DESKTOP = the test build.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ServiceClient } from '../support/service.mjs';
import { realInput } from './real_input.mjs';
import { waitFor } from './webdriver.mjs';
import { keepPng, windowTest as windowCase } from './window_cases.mjs';
import { openSignedInWindow, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const EMAIL = 'popovers@example.test';
const PASSWORD = 'Sturdy-Passw0rd-window';

let service;
let home;
let driver;
let session;
let program;
let pagePath;
let input;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  service = await startWindowService('popovers');
  const client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  const [workspace] = await client.call('GET', '/api/v1/workspaces');
  const db = await client.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Fruit' });
  const name = await client.call('POST', `/api/v1/databases/${db.id}/properties`, { name: 'Name', type: 'text' });
  for (const fruit of ['Apple', 'Banana'])
    await client.call('POST', `/api/v1/databases/${db.id}/rows`, { cells: { [name.id]: fruit } });
  pagePath = `ombry://localhost/app/page/${db.page_id}`;
  ({ home, driver, session, pid: program } = await openSignedInWindow(binary, service, EMAIL, PASSWORD));
  await session.setRect({ width: 1200, height: 800 });
  await openPage();
  input = await realInput(session, program);
});

async function openPage() {
  await session.navigate(pagePath);
  await waitFor('the table with its rows', () =>
    session.execute(`return document.querySelectorAll('[data-testid="table-row"]').length === 2`),
  );
}

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

const windowTest = (name, body) =>
  windowCase(name, body, { shoot: () => session.screenshot(), afterFailure: openPage });

const shown = (testId) => session.execute(`return !!document.querySelector('[data-testid="${testId}"]')`);
const until = (what, testId, wanted) => waitFor(what, async () => ((await shown(testId)) === wanted ? true : null));

windowTest('Escape closes the filter panel, and then the column menu', async () => {
  await input.click('[data-testid="toolbar-filter"]');
  await until('the filter panel', 'filter-panel', true);
  await input.click('[data-testid="filter-panel"] button');
  await waitFor('a filter line', () =>
    session.execute(`return document.querySelectorAll('[data-testid="filter-line"]').length === 1`),
  );
  keepPng('popover-filter-open', await session.screenshot());
  input.key('Escape');
  await until('the filter panel to close', 'filter-panel', false);
  keepPng('popover-filter-closed', await session.screenshot());
  // As with a click outside, the filter that was added is applied.
  await waitFor('the filter badge', () =>
    session.execute(`return document.querySelector('[data-testid="toolbar-filter"]')?.textContent.includes('1')`),
  );

  await input.click('[data-testid="column-header"]');
  await until('the column menu', 'column-menu', true);
  keepPng('popover-column-menu-open', await session.screenshot());
  input.key('Escape');
  await until('the column menu to close', 'column-menu', false);
  keepPng('popover-column-menu-closed', await session.screenshot());
  assert.equal(await shown('database-container'), true);
  assert.equal(await session.execute('return location.href'), pagePath);
});

windowTest('Escape in the column name field cancels the rename: the name stays as it was', async () => {
  await openPage();
  await input.click('[data-testid="column-header"]');
  await until('the column menu', 'column-menu', true);
  await input.click('[data-testid="column-menu"] button[title="Rename"]');
  await until('the name field', 'inline-rename', true);
  input.type('Renamed');
  input.key('Escape');
  await until('the name field to go', 'inline-rename', false);
  const header = await session.execute(`return document.querySelector('[data-testid="column-header"]').textContent`);
  assert.ok(!/renamed/i.test(header), header);
});

windowTest('Escape closes the add-view menu over the view tabs', async () => {
  await openPage();
  await input.click('[data-testid="add-view"]');
  await until('the add-view menu', 'add-view-menu', true);
  keepPng('popover-add-view-open', await session.screenshot());
  input.key('Escape');
  await until('the add-view menu to close', 'add-view-menu', false);
  keepPng('popover-add-view-closed', await session.screenshot());
});
