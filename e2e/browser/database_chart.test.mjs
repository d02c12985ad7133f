// A chart view on the real service: the configure state, the toolbar's Y choice turning a count
// into a sum and back, and the four chart types drawn (pictures kept in e2e/out/).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { scenario } from '../support/scenario.mjs';
import { outDir, waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';
import { startDatabaseStack } from '../support/database.mjs';

const EMAIL = 'chart@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let service;
let db;
let view;
let props;

before(async () => {
  let prop;
  ({ stack, service, db, prop } = await startDatabaseStack(EMAIL, PASSWORD, 'Sales'));
  props = { category: await prop('Category', 'text'), amount: await prop('Amount', 'number') };
  for (const [category, amount] of [
    ['Apples', 10],
    ['Pears', 5],
    ['Apples', 7],
    ['Plums', 12.5],
  ]) {
    await service.call('POST', `/api/v1/databases/${db.id}/rows`, {
      cells: { [props.category.id]: category, [props.amount.id]: amount },
    });
  }
  view = await service.call('POST', `/api/v1/databases/${db.id}/views`, { name: 'Sales chart', type: 'chart' });
});

after(async () => {
  await stack?.stop();
});

const page = () => stack.page;
const savedConfig = async () =>
  (await service.call('GET', `/api/v1/databases/${db.id}`)).views.find((v) => v.id === view.id).config;

scenario(
  'without an X property the chart asks to be configured',
  () => stack?.page,
  async () => {
    await signIn(stack, EMAIL, PASSWORD);
    await page().goto(`${stack.devhost.url}/app/page/${db.page_id}`);
    await page().getByTestId('view-tab').filter({ hasText: 'Sales chart' }).click();
    await page().getByTestId('chart-empty-config').waitFor();
    assert.match(await page().getByTestId('chart-empty-config').innerText(), /Configure your chart/);
  },
);

scenario(
  'choosing Y turns the count into a sum, and clearing it counts again',
  () => stack?.page,
  async () => {
    await page().getByTestId('chart-x').selectOption({ label: 'Category' });
    await page().getByTestId('chart-bar').locator('.recharts-surface').first().waitFor();
    assert.match(await page().getByTestId('chart-footer').innerText(), /4 rows\s+3 data points/);
    await page().getByTestId('chart-y').selectOption({ label: 'Amount' });
    await waitFor('sum chosen', async () => (await page().getByTestId('chart-agg').inputValue()) === 'sum');
    assert.match(await page().getByTestId('chart-total').innerText(), /Total: 34.5/);
    await waitFor('the sum on the service', async () => {
      const config = await savedConfig();
      return (
        config.chart_y_property === props.amount.id &&
        config.chart_y_aggregation === 'sum' &&
        config.chart_x_property === props.category.id
      );
    });
    await page().getByTestId('chart-y').selectOption({ label: 'Count (rows)' });
    await waitFor('count again', async () => (await page().getByTestId('chart-agg').inputValue()) === 'count');
    await waitFor('the count on the service', async () => (await savedConfig()).chart_y_aggregation === 'count');
    assert.equal(await page().getByTestId('chart-total').count(), 0);
    await page().getByTestId('chart-y').selectOption({ label: 'Amount' });
    await waitFor('sum again', async () => (await page().getByTestId('chart-agg').inputValue()) === 'sum');
  },
);

for (const type of ['bar', 'line', 'area', 'pie']) {
  scenario(
    `the ${type} chart draws`,
    () => stack?.page,
    async () => {
      await page().getByTestId(`chart-type-${type}`).click();
      const drawing = page().getByTestId(`chart-${type}`);
      const marks = {
        bar: '.recharts-bar-rectangle',
        line: '.recharts-line-dot',
        area: '.recharts-area-area',
        pie: '.recharts-pie-sector',
      }[type];
      await waitFor(`${type} marks`, async () => (await drawing.locator(marks).count()) >= (type === 'area' ? 1 : 3));
      // Let the entry animation finish before the picture.
      await page().waitForTimeout(1600);
      mkdirSync(outDir, { recursive: true });
      await page()
        .getByTestId('chart-view')
        .screenshot({ path: join(outDir, `chart-${type}.png`) });
      await waitFor('the type saved', async () => (await savedConfig()).chart_type === type);
    },
  );
}
