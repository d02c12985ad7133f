// A kanban view on the real service and native cache: columns in their saved order and dragged,
// cards moved (next to itself, to the top, into an empty column, to the no-value column), a
// failed move put back, and another window's column order picked up by polling.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';
import { startDatabaseStack } from '../support/database.mjs';

const EMAIL = 'kanban@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let db;
let view;
let props;
const ids = {};
const sent = [];

before(async () => {
  let prop;
  ({ stack, service, db, prop } = await startDatabaseStack(EMAIL, PASSWORD, 'Board'));
  props = {
    name: await prop('Name', 'text'),
    status: await prop('Status', 'select', {
      options: [
        { id: 'todo', label: 'Todo', color: 'red' },
        { id: 'doing', label: 'Doing', color: 'blue' },
        { id: 'done', label: 'Done', color: 'green' },
      ],
    }),
  };
  // D holds the label of its option instead of the id; E has no value.
  for (const [name, status, position] of [
    ['A', 'todo', 0],
    ['B', 'todo', 1],
    ['C', 'todo', 2],
    ['D', 'Doing', 3],
    ['E', undefined, 4],
  ]) {
    const cells = { [props.name.id]: name, ...(status ? { [props.status.id]: status } : {}) };
    ids[name] = (await service.call('POST', `/api/v1/databases/${db.id}/rows`, { cells, position })).id;
  }
  view = await service.call('POST', `/api/v1/databases/${db.id}/views`, { name: 'Board view', type: 'kanban' });
  await service.call('PATCH', `/api/v1/databases/${db.id}/views/${view.id}`, {
    config: { kanban_property: props.status.id },
  });
  stack.page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.includes(`/api/v1/databases/${db.id}`))
      sent.push({ method: request.method(), path: url.pathname, body: request.postData() });
  });
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;
const column = (id) => page().locator(`[data-testid="kanban-column"][data-column-id="${id}"]`);
const card = (name) => page().locator(`[data-testid="kanban-card"][data-row-id="${ids[name]}"]`);
const namesIn = async (id) => (await column(id).getByTestId('kanban-card-title').allInnerTexts()).map((t) => t.trim());
const columnOrder = async () =>
  page()
    .getByTestId('kanban-column')
    .evaluateAll((els) => els.map((el) => el.dataset.columnId));
const rowPatches = () => sent.filter((r) => r.method === 'PATCH' && r.path.includes('/rows/'));
const serviceRow = async (name) =>
  (await service.call('GET', `/api/v1/databases/${db.id}/rows`)).find((r) => r.id === ids[name]);
/** Drops a card on the upper or lower half of another card. */
async function dropOnCard(from, to, half) {
  // The board scrolls sideways; scrolling it in the middle of a drag would move the drop point.
  await card(to).scrollIntoViewIfNeeded();
  const box = await card(to).boundingBox();
  await card(from).dragTo(card(to), { targetPosition: { x: box.width / 2, y: half === 'upper' ? 4 : box.height - 4 } });
}

scenario(
  'columns follow the options, the card holding a label sits in its option, and a column drag saves the order',
  () => stack?.page,
  async () => {
    await signIn(stack, EMAIL, PASSWORD);
    await page().goto(`${stack.devhost.url}/app/page/${db.page_id}`);
    await page().getByTestId('view-tab').filter({ hasText: 'Board view' }).click();
    await page().getByTestId('kanban-view').waitFor();
    assert.deepEqual(await columnOrder(), ['todo', 'doing', 'done', '']);
    assert.deepEqual(await namesIn('todo'), ['A', 'B', 'C']);
    assert.deepEqual(await namesIn('doing'), ['D']);
    assert.deepEqual(await namesIn(''), ['E']);
    assert.match(await column('').innerText(), /No Status/);

    // "Done" dragged onto the left half of "Todo" goes first.
    await column('done').hover();
    const target = await column('todo').boundingBox();
    await column('done')
      .getByTestId('kanban-column-grip')
      .dragTo(column('todo'), { targetPosition: { x: 10, y: target.height / 2 } });
    await waitFor('the new order shown', async () => (await columnOrder()).join() === 'done,todo,doing,');
    await waitFor('the order on the service', async () => {
      const fresh = await service.call('GET', `/api/v1/databases/${db.id}`);
      return (
        JSON.stringify(fresh.views.find((v) => v.id === view.id).config.kanban_column_order) ===
        JSON.stringify(['done', 'todo', 'doing', null])
      );
    });
  },
);

scenario(
  'a card dropped next to itself sends nothing; one dropped at the top takes the first position less one',
  () => stack?.page,
  async () => {
    const before = rowPatches().length;
    await dropOnCard('A', 'B', 'upper');
    await dropOnCard('B', 'B', 'lower');
    assert.deepEqual(await namesIn('todo'), ['A', 'B', 'C']);
    await dropOnCard('C', 'A', 'upper');
    await waitFor('C first', async () => (await namesIn('todo')).join() === 'C,A,B');
    await waitFor('the move on the service', async () => (await serviceRow('C')).position === -1);
    const moves = rowPatches().slice(before);
    assert.equal(moves.length, 1, 'only the move to the top was sent');
    assert.deepEqual(JSON.parse(moves[0].body), { cells: {}, position: -1 });
  },
);

scenario(
  'a card moved into an empty column gets position 1, and one moved to the no-value column stores the empty text',
  () => stack?.page,
  async () => {
    await card('A').dragTo(column('done'));
    await waitFor('A in Done', async () => (await namesIn('done')).join() === 'A');
    await waitFor('A on the service', async () => {
      const row = await serviceRow('A');
      return row.cells[props.status.id] === 'done' && row.position === 1;
    });
    await dropOnCard('B', 'E', 'lower');
    await waitFor('B below E', async () => (await namesIn('')).join() === 'E,B');
    await waitFor('B without a status on the service', async () => {
      const row = await serviceRow('B');
      return row.cells[props.status.id] === '' && row.position === 5;
    });
  },
);

scenario(
  'a move the service refuses is put back with a toast',
  () => stack?.page,
  async () => {
    await service.call('POST', '/__test/faults', {
      method: 'PATCH',
      path: `/api/v1/databases/${db.id}/rows/*`,
      status: 409,
      times: 1,
    });
    try {
      await card('D').dragTo(column('todo'));
      await page().getByText('Failed to move card').waitFor();
      await waitFor('D back in Doing', async () => (await namesIn('doing')).join() === 'D');
      assert.equal((await serviceRow('D')).cells[props.status.id], 'Doing');
    } finally {
      await service.bringBack();
    }
  },
);

scenario(
  "another window's column order shows within the polling interval",
  () => stack?.page,
  async () => {
    const fresh = await service.call('GET', `/api/v1/databases/${db.id}`);
    const config = fresh.views.find((v) => v.id === view.id).config;
    await service.call('PATCH', `/api/v1/databases/${db.id}/views/${view.id}`, {
      config: { ...config, kanban_column_order: [null, 'doing'] },
    });
    await waitFor('the order from elsewhere', async () => (await columnOrder()).join() === ',doing,todo,done', 10_000);
  },
);
