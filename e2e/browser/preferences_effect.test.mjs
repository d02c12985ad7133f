// Preferences that change what the user sees, chosen on the settings screen as a user does and
// then met where they take effect, on the devhost and the development service: the calendar's
// first weekday follows "Start week on Monday", and a page made with the sidebar's "+" gets the
// "Default page width".
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { startDatabaseStack } from '../support/database.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';

const EMAIL = 'preferences@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let db;

before(async () => {
  let prop;
  ({ stack, service, db, prop } = await startDatabaseStack(EMAIL, PASSWORD, 'Planner'));
  const name = await prop('Name', 'text');
  const when = await prop('When', 'date');
  // A calendar with no rows shows the empty table instead of its month.
  const today = new Date();
  const day = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-15`;
  await service.call('POST', `/api/v1/databases/${db.id}/rows`, {
    cells: { [name.id]: 'Review', [when.id]: { start: day } },
  });
  await service.call('POST', `/api/v1/databases/${db.id}/views`, { name: 'Month', type: 'calendar' });
  await stack.page.setViewportSize({ width: 1200, height: 800 });
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;

async function openPreferences() {
  await page().goto(`${stack.devhost.url}/app/settings`);
  await page().getByTestId('settings-tab-preferences').click();
}

/** The calendar's column heads and the weekday (0 = Sunday) of its first day cell. */
async function calendarWeek() {
  await page().goto(`${stack.devhost.url}/app/page/${db.page_id}`);
  await page().getByTestId('view-tab').filter({ hasText: 'Month' }).click();
  const view = page().getByTestId('calendar-view');
  await view.getByTestId('calendar-day').first().waitFor();
  const firstDay = await view.getByTestId('calendar-day').first().getAttribute('data-day');
  const [y, m, d] = firstDay.split('-').map(Number);
  const heads = await view
    .getByTestId('calendar-grid')
    .evaluate((grid) => [...grid.previousElementSibling.children].map((el) => el.textContent.trim().toLowerCase()));
  return { heads, firstWeekday: new Date(y, m - 1, d).getDay() };
}

scenario(
  'the calendar starts its weeks on the day chosen with "Start week on Monday", and on Sunday again once it is off',
  () => stack?.page,
  async () => {
    for (const [monday, weekday, head] of [
      [true, 1, 'mon'],
      [false, 0, 'sun'],
    ]) {
      await openPreferences();
      const toggle = page().getByTestId('switch-startWeekOnMonday');
      if ((await toggle.getAttribute('aria-checked')) !== String(monday)) await toggle.click();
      await waitFor(
        `the switch ${monday ? 'on' : 'off'}`,
        async () => (await toggle.getAttribute('aria-checked')) === String(monday),
      );
      const week = await calendarWeek();
      assert.equal(week.firstWeekday, weekday, `the first day cell is weekday ${week.firstWeekday}`);
      assert.equal(week.heads.length, 7);
      assert.ok(week.heads[0].startsWith(head), `the first column is headed "${week.heads[0]}"`);
    }
  },
);

scenario(
  'a page made with the sidebar\'s "+" gets the "Default page width" chosen in the settings, in the service and on screen',
  () => stack?.page,
  async () => {
    for (const [width, maxWidth] of [
      ['sm', '640px'],
      ['full', 'none'],
      ['lg', '960px'],
    ]) {
      await openPreferences();
      await page().getByTestId('page-width').selectOption(width);
      const before = page().url();
      await page().getByTestId('new-page').click();
      await waitFor('the new page open', () => page().url() !== before && /\/app\/page\/[^/]+$/.test(page().url()));
      const id = page().url().split('/').pop();
      await waitFor(`the new page ${width} on the service`, async () => {
        const stored = await service.call('GET', `/api/v1/pages/${id}`);
        return stored.page_width === width;
      });
      const column = page().getByTestId('page-view').getByTestId('page-column');
      await waitFor(
        `the page's column ${maxWidth} wide at most`,
        async () => (await column.evaluate((el) => getComputedStyle(el).maxWidth)) === maxWidth,
      );
    }
  },
);
