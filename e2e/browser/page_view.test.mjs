// The page view and the peek panel as a new user meets them, on the devhost and the development
// service: the icon picker on the page itself, the header's trail, the peek panel's body and its
// last-moment title, a mention link whose chip comes late, and a renamed favourite.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startAccountStack } from '../support/account.mjs';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { expectMenuItemsVisible } from '../support/visibility.mjs';

const EMAIL = 'pageview@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const COLLAB_SETTLE_MS = 2500;
const paragraph = (text) => ({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

let stack;
let service;
let workspace;
let userId;
const ids = {};

const servicePage = (id) => service.call('GET', `/api/v1/pages/${id}`);
const createPage = async (fields) =>
  (await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, fields)).id;

before(async () => {
  ({ stack, service, userId, workspace } = await startAccountStack(EMAIL, PASSWORD));
  ids.top = await createPage({ title: 'Handbook', icon: '📚' });
  ids.middle = await createPage({ title: 'Onboarding', parent_id: ids.top });
  ids.leaf = await createPage({ title: 'First week', parent_id: ids.middle, content: paragraph('Read the handbook.') });
  ids.peek = await createPage({ title: 'Peeked notes', content: paragraph('Stored body text') });
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

async function openPage(id, query = '') {
  await stack.page.goto(`${stack.devhost.url}/app/page/${id}${query}`);
  await stack.page
    .getByTestId('page-view')
    .and(stack.page.locator(`[data-page-id="${id}"]`))
    .waitFor();
}

scenario(
  'the icon picker adds, changes and removes the page icon from the page itself',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await openPage(ids.leaf);
    const trigger = page.getByTestId('page-icon').getByTestId('icon-picker-trigger');
    assert.equal(await trigger.getAttribute('title'), 'Add icon');

    await trigger.click();
    await page.getByPlaceholder('Search emoji…').fill('cat');
    await page.getByTestId('icon-picker').getByText('🐱', { exact: true }).click();
    await waitFor('the new icon on the service', async () => (await servicePage(ids.leaf)).icon === '🐱');
    assert.equal(await trigger.innerText(), '🐱');

    // A category tab brings its section to 4 px below the grid's top, and becomes the active tab.
    await trigger.click();
    await page.getByTitle('Food & Drink').click();
    const grid = page.getByTestId('emoji-grid');
    await waitFor('the food section at the top of the grid', () =>
      grid.evaluate((el) => {
        const section = el.querySelector('[data-section="food"]');
        return Math.round(section.getBoundingClientRect().top - el.getBoundingClientRect().top) === 4;
      }),
    );
    // The last scroll event of the smooth scroll picks the tab in a render of its own.
    await waitFor(
      'the Food & Drink tab active',
      async () => (await page.getByTitle('Food & Drink').getAttribute('data-active')) === 'true',
    );
    await grid.locator('[data-section="food"]').getByText('🍕', { exact: true }).click();
    await waitFor('the changed icon on the service', async () => (await servicePage(ids.leaf)).icon === '🍕');

    await trigger.click();
    await page.getByText('Remove icon').click();
    await waitFor('no icon on the service', async () => !(await servicePage(ids.leaf)).icon);
    assert.equal(await trigger.getAttribute('title'), 'Add icon');
  },
);

scenario(
  'the header trail leads to the workspace and to each ancestor',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await openPage(ids.leaf);
    const trail = page.getByTestId('page-header').getByTestId('breadcrumbs');
    await trail.getByText('First week').waitFor();
    // The ancestors come with the page list, which may arrive after the page itself.
    await trail.getByRole('link', { name: 'Onboarding' }).waitFor();
    const links = await trail
      .locator('a')
      .evaluateAll((as) => as.map((a) => [a.textContent.trim(), a.getAttribute('href')]));
    assert.deepEqual(links, [
      [workspace.name, '/app'],
      ['📚 Handbook', `/app/page/${ids.top}`],
      ['Onboarding', `/app/page/${ids.middle}`],
    ]);
    assert.equal(await trail.locator('[aria-current="page"]').innerText(), 'First week');

    await trail.getByRole('link', { name: 'Onboarding' }).click();
    await page.waitForURL(`**/app/page/${ids.middle}`);
    await page
      .getByTestId('page-header')
      .getByTestId('breadcrumbs')
      .locator('[aria-current="page"]', { hasText: 'Onboarding' })
      .waitFor();
    await page.getByTestId('page-header').getByRole('link', { name: workspace.name }).click();
    await page.waitForURL(/\/app$/);
  },
);

scenario(
  'the peek panel shows and edits the body, and a title typed just before Escape is saved',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.goto(`${stack.devhost.url}/app`);
    await page.getByTestId('app-layout').waitFor();
    await page.evaluate(
      (pageId) => window.dispatchEvent(new CustomEvent('peek-page', { detail: { pageId } })),
      ids.peek,
    );
    const panel = page.getByTestId('peek-panel');
    const body = panel.getByTestId('peek-editor').locator('.ProseMirror');
    await body.getByText('Stored body text').waitFor();
    assert.equal(await body.getAttribute('contenteditable'), 'true');
    // The editor hands the stored content to live collaboration once that has settled, at most 2 s
    // when no collaboration service answers (as here); typing before then would start a new document.
    await page.waitForTimeout(COLLAB_SETTLE_MS);
    await body.getByText('Stored body text').waitFor();

    await body.click();
    await page.keyboard.press('End');
    await page.keyboard.type(' and more');
    await waitFor('the body edit on the service', async () =>
      JSON.stringify((await servicePage(ids.peek)).content).includes('Stored body text and more'),
    );

    await panel.getByTestId('peek-title').fill('Peeked notes, renamed');
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    await waitFor(
      'the last title on the service',
      async () => (await servicePage(ids.peek)).title === 'Peeked notes, renamed',
    );
  },
);

scenario(
  'a mention link still highlights a chip that appears a second after the page opens',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await openPage(ids.leaf, `?highlightMention=${userId}`);
    // The chip arrives late, as it does when the shared document fills the editor in.
    await page.evaluate(
      (id) =>
        setTimeout(() => {
          const chip = document.createElement('span');
          chip.dataset.mentionUserId = id;
          chip.dataset.testid = 'late-chip';
          chip.textContent = '@me';
          document.querySelector('[data-testid="document-area"]').append(chip);
        }, 1000),
      userId,
    );
    await page.waitForFunction(
      () => document.querySelector('[data-testid="late-chip"]')?.classList.contains('mention-blink'),
      null,
      { timeout: 5000 },
    );
    assert.equal(new URL(page.url()).searchParams.get('highlightMention'), null);
  },
);

scenario(
  'a renamed favourite shows its new title in the sidebar and in the recent pages',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await service.call('POST', `/api/v1/pages/${ids.middle}/favorite`);
    await openPage(ids.middle);
    const favorite = page.getByTestId('favorite-row');
    await favorite.filter({ hasText: 'Onboarding' }).waitFor();

    await page.getByTestId('page-title').fill('Onboarding guide');
    await favorite.filter({ hasText: 'Onboarding guide' }).waitFor();
    await waitFor(
      'the rename on the service',
      async () => (await servicePage(ids.middle)).title === 'Onboarding guide',
    );

    await page.keyboard.press('Control+K');
    await page.getByTestId('search-row').filter({ hasText: 'Onboarding guide' }).waitFor();
    await page.keyboard.press('Escape');
  },
);

scenario(
  'a page made elsewhere shows up in the sidebar when the window comes back to the front',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await openPage(ids.leaf);
    const rows = page.getByTestId('page-tree').getByTestId('tree-row');
    await rows.filter({ hasText: 'Handbook' }).waitFor();
    await createPage({ title: 'Made on another device' });
    // The window's own focus event, as the program's web view sends it when the window is raised.
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await rows.filter({ hasText: 'Made on another device' }).waitFor({ timeout: 5000 });
  },
);

scenario(
  'the editor toolbar, its colour menu, the "/" and "@" menus and the icon picker can be seen at 1200x800 and 800x600',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const id = await createPage({ title: 'Menus in sight', content: paragraph('Menus open here.') });
    for (const size of [
      { width: 1200, height: 800 },
      { width: 800, height: 600 },
    ]) {
      await page.setViewportSize(size);
      await openPage(id);
      await expectMenuItemsVisible(page, page.getByTestId('editor-toolbar'), '.editor-toolbar-button');
      await page.getByTestId('editor-toolbar').getByTitle('Text color').click();
      await expectMenuItemsVisible(page, page.getByTestId('text-color-menu'), 'button');
      await page.getByTestId('editor-toolbar').getByTitle('Text color').click();
      await page.getByTestId('text-color-menu').waitFor({ state: 'detached' });
      await page.locator('.ProseMirror p').last().click();
      await page.keyboard.press('End');
      await page.keyboard.press('Enter');
      await page.keyboard.type('/');
      await expectMenuItemsVisible(page, page.locator('.slash-menu'), '.menu-row');
      await page.keyboard.press('Escape');
      await page.keyboard.type(' @');
      await expectMenuItemsVisible(page, page.locator('.mention-menu'), '.menu-row');
      await page.keyboard.press('Escape');
      await page.getByTestId('page-icon').getByTestId('icon-picker-trigger').click();
      await expectMenuItemsVisible(page, page.getByTestId('icon-picker'), 'input, button[title]');
      await page.keyboard.press('Escape');
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  },
);
