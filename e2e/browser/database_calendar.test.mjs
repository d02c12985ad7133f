// A calendar view on the real service and native cache: a crowded day shows three events and the
// rest behind "+2 more", an event dropped on its own day sends nothing, and a multi-day event moved
// to another day keeps its length.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';
import { startDatabaseStack } from '../support/database.mjs';

const EMAIL = 'calendar@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let db;
let props;
let tripId;
const sent = [];
const now = new Date();
const day = (d) => `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(d).padStart(2, '0')}`;

before(async () => {
  let prop;
  ({ stack, service, db, prop } = await startDatabaseStack(EMAIL, PASSWORD, 'Agenda'));
  props = {
    name: await prop('Name', 'text'),
    when: await prop('When', 'date'),
    kind: await prop('Kind', 'select', { options: [{ id: 'k1', label: 'Work', color: 'green' }] }),
  };
  const row = (cells) => service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells });
  for (let i = 1; i <= 5; i++)
    await row({ [props.name.id]: `Meeting ${i}`, [props.when.id]: { start: day(10) }, [props.kind.id]: 'k1' });
  tripId = (await row({ [props.name.id]: 'Trip', [props.when.id]: { start: day(12), end: day(14) } })).id;
  await service.call('POST', `/api/v1/databases/${db.id}/views`, { name: 'Agenda view', type: 'calendar' });
  stack.page.on('request', (request) => {
    const url = new URL(request.url());
    if (request.method() === 'PATCH' && url.pathname.includes('/rows/')) sent.push(JSON.parse(request.postData()));
  });
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;
const dayCell = (d) => page().locator(`[data-testid="calendar-day"][data-day="${day(d)}"]`);
const trip = () => page().locator(`[data-testid="calendar-event"][data-row-id="${tripId}"]`);

scenario(
  'a day with five events shows three and "+2 more", which opens the rest',
  () => stack?.page,
  async () => {
    await signIn(stack, EMAIL, PASSWORD);
    await page().goto(`${stack.devhost.url}/app/page/${db.page_id}`);
    await page().getByTestId('view-tab').filter({ hasText: 'Agenda view' }).click();
    await page().getByTestId('calendar-view').waitFor();
    assert.equal(await dayCell(10).getByTestId('calendar-event').count(), 3);
    assert.equal((await dayCell(10).getByTestId('calendar-more').innerText()).trim(), '+2 more');
    await dayCell(10).getByTestId('calendar-more').click();
    assert.equal(await page().getByTestId('calendar-popover').getByTestId('calendar-event').count(), 5);
    await page().getByTestId('calendar-popover').getByTitle('Close').click();
    await page().getByTestId('calendar-popover').waitFor({ state: 'detached' });
  },
);

scenario(
  'an event dropped on its own day sends nothing; moved, a multi-day event keeps its length',
  () => stack?.page,
  async () => {
    await trip().dragTo(dayCell(12));
    await trip().dragTo(dayCell(20));
    await waitFor('the trip on the 20th', async () => (await dayCell(20).getByTestId('calendar-event').count()) === 1);
    await waitFor('the move sent', async () => sent.length === 1);
    // Requests are seen in order: one from the drop on its own day would come before the move's.
    assert.deepEqual(sent[0], { cells: { [props.when.id]: { start: day(20), end: day(22) } } });
    assert.equal(sent.length, 1, 'the drop on its own day sent nothing');
    await waitFor('the move on the service', async () => {
      const rows = await service.call('GET', `/api/v1/databases/${db.id}/rows`);
      return (
        JSON.stringify(rows.find((r) => r.id === tripId).cells[props.when.id]) ===
        JSON.stringify({ start: day(20), end: day(22) })
      );
    });
  },
);

scenario(
  'a click on an event opens its editor, where a cell edit reaches the service',
  () => stack?.page,
  async () => {
    await trip().click();
    const editor = page().getByTestId('event-editor');
    await editor.waitFor();
    await editor.getByTestId('event-cell').first().click();
    await editor.locator('textarea').fill('Long trip');
    await editor.locator('textarea').press('Enter');
    await waitFor('the new title on the chip', async () => (await trip().innerText()).trim() === 'Long trip');
    await waitFor('the title on the service', async () => {
      const rows = await service.call('GET', `/api/v1/databases/${db.id}/rows`);
      return rows.find((r) => r.id === tripId).cells[props.name.id] === 'Long trip';
    });
    await page()
      .getByTestId('event-editor-backdrop')
      .click({ position: { x: 5, y: 5 } });
    await editor.waitFor({ state: 'detached' });
  },
);
