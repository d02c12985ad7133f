// The modal dialogs on their dimmed layer: the template picker, the share dialog, the CSV import,
// the column type conversion and the administration's page picker. Each keeps its name and focus,
// stays open on Escape, on a click inside and on a press that starts inside and ends on the layer
// (text dragged out of a field), and closes on a click on the layer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';

const EMAIL = 'dialogs@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let docPage;
let database;

before(async () => {
  stack = await startStack();
  const service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
  const [workspace] = await service.call('GET', '/api/v1/workspaces');
  // The administration console is for instance administrators, a flag only the service's database sets.
  const dir = join(stack.root, 'service');
  const db = readdirSync(dir).find((f) => f.endsWith('.db'));
  assert.ok(db, `no database file in ${dir}`);
  execFileSync('sqlite3', [join(dir, db), `UPDATE users SET is_admin = 1 WHERE email = '${EMAIL}'`]);
  docPage = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: '' });
  database = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Dialogs' });
  await service.call('POST', `/api/v1/databases/${database.id}/properties`, { name: 'Name', type: 'text', config: {} });
  await service.call('POST', `/api/v1/databases/${database.id}/rows`, { cells: {} });
  await signIn(stack, EMAIL, PASSWORD);
  await stack.page.setViewportSize({ width: 1200, height: 800 });
});

after(async () => {
  await stack?.stop();
});

const go = (path) => stack.page.goto(`${stack.devhost.url}${path}`);
const adminPicker = () => stack.page.getByTestId('default-pages').getByRole('dialog');

// Each dialog: how it opens, the box, its name, what has the focus once it is open, and an inside
// spot to click.
const DIALOGS = [
  {
    name: 'the template picker',
    open: async (page) => {
      await go(`/app/page/${docPage.id}`);
      await page.getByTestId('browse-templates').click();
    },
    box: (page) => page.getByTestId('template-picker'),
    label: 'Choose a template',
    focused: (el) => el.placeholder === 'Search templates…',
    inside: (box) => box.getByText('Choose a template'),
  },
  {
    name: 'the share dialog',
    open: async (page) => {
      await go(`/app/page/${docPage.id}`);
      await page.getByTestId('share-button').click();
    },
    box: (page) => page.getByTestId('share-dialog'),
    label: 'Share page',
    focused: (el) => el.dataset.testid === 'share-button',
    inside: (box) => box.getByText('Invite people'),
  },
  {
    name: 'the CSV import',
    open: async (page) => {
      await go(`/app/page/${database.page_id}`);
      await page.getByTestId('toolbar-import').click();
    },
    box: (page) => page.getByTestId('csv-dialog'),
    label: 'Import CSV',
    focused: (el) => el.dataset.testid === 'toolbar-import',
    inside: (box) => box.getByText('Import CSV', { exact: true }),
  },
  {
    name: 'the column type conversion',
    open: async (page) => {
      await go(`/app/page/${database.page_id}`);
      await page.getByTestId('column-header').first().click();
      await page.getByTestId('column-menu').getByText('Edit property…').click();
      await page.getByTestId('property-type').selectOption('number');
      await page.getByTestId('property-save').click();
    },
    box: (page) => page.getByTestId('convert-dialog'),
    label: 'Convert column type',
    focused: (el) => el.dataset.testid === 'property-save',
    inside: (box) => box.getByTestId('convert-counts'),
  },
  {
    name: "the administration's page picker",
    open: async (page) => {
      await go('/app/admin');
      await page.getByTestId('default-pages').getByRole('button', { name: 'Add page' }).click();
    },
    box: () => adminPicker(),
    label: null,
    focused: (el) => el.textContent.trim() === 'Add page',
    inside: (box) => box.getByText('Choose a page'),
  },
];

for (const dialog of DIALOGS) {
  scenario(
    `${dialog.name}: keeps its name and focus, stays open on Escape and inside clicks, closes from the layer`,
    () => stack?.page,
    async () => {
      const { page } = stack;
      const open = async () => {
        await dialog.open(page);
        await dialog.box(page).waitFor();
      };
      const isOpen = async () => (await dialog.box(page).count()) === 1;
      await open();
      const box = dialog.box(page);
      assert.equal(await box.getAttribute('role'), 'dialog');
      assert.equal(await box.getAttribute('aria-label'), dialog.label);
      const focus = await page.evaluate(() => ({
        placeholder: document.activeElement?.getAttribute('placeholder'),
        dataset: { ...document.activeElement?.dataset },
        textContent: document.activeElement?.textContent ?? '',
      }));
      assert.ok(dialog.focused(focus), `focus on ${JSON.stringify(focus)}`);

      await page.keyboard.press('Escape');
      await dialog.inside(box).click();
      assert.equal(await isOpen(), true, 'Escape and a click inside leave it open');

      // A press inside released on the layer (a text selection dragged out of a field).
      const start = await dialog.inside(box).boundingBox();
      await page.mouse.move(start.x + 2, start.y + 2);
      await page.mouse.down();
      await page.mouse.move(6, 790, { steps: 4 });
      await page.mouse.up();
      assert.equal(await isOpen(), true, 'a press that started inside leaves it open');

      await page.mouse.click(6, 790);
      await waitFor('closed by a click on the layer', async () => !(await isOpen()));
    },
  );
}
