// The signed-in frame with and without the network, at the window's first and smallest sizes: the
// offline banner takes its height from the screens (the document never scrolls), and the sync badge
// keeps clear of the account row. Before signing in there is no badge at all.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { signIn, syncBadge } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';

const EMAIL = 'frame@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const BANNER = 'You are offline. Changes will sync automatically when you reconnect.';
const SIZES = [
  { width: 1200, height: 800 },
  { width: 800, height: 600 },
];

let stack;
let service;

before(async () => {
  stack = await startStack();
  service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

async function frameFits(page, size, label) {
  const badge = await syncBadge(page).boundingBox();
  const account = await page.getByTestId('account-row').boundingBox();
  assert.ok(badge && account, `${label}: the badge and the account row are shown`);
  assert.ok(
    !overlap(badge, account),
    `${label}: badge ${JSON.stringify(badge)} overlaps the account row ${JSON.stringify(account)}`,
  );
  assert.ok(account.y + account.height <= size.height, `${label}: the account row ends inside the window`);
  const scroll = await page.evaluate(() => ({
    height: document.scrollingElement.scrollHeight,
    width: document.scrollingElement.scrollWidth,
  }));
  assert.ok(
    scroll.height <= size.height && scroll.width <= size.width,
    `${label}: the document scrolls (${JSON.stringify(scroll)})`,
  );
}

scenario(
  'the sign-in screen shows no sync badge',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.goto(`${stack.devhost.url}/login`);
    await page.getByTestId('login-form').waitFor();
    assert.equal(await page.getByTestId('sync-dot').count(), 0);
  },
);

scenario(
  'offline and online, badge and account row keep apart and nothing spills, at 1200x800 and 800x600',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await signIn(stack, EMAIL, PASSWORD);
    await page.getByTestId('account-row').waitFor();
    await syncBadge(page).waitFor();
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await frameFits(page, size, `online ${size.width}x${size.height}`);
    }
    await stack.context.setOffline(true);
    await page.getByText(BANNER).waitFor();
    for (const size of SIZES) {
      await page.setViewportSize(size);
      await frameFits(page, size, `offline ${size.width}x${size.height}`);
    }
    // Collapsed, the badge is its dot alone, inside the strip and under its last button.
    await page.keyboard.press('Control+\\');
    await page.locator('[data-testid="sidebar"][data-collapsed="true"]').waitFor();
    const strip = await page.getByTestId('sidebar').boundingBox();
    const dot = await syncBadge(page).boundingBox();
    const logout = await page.getByTestId('sidebar').getByRole('button', { name: 'Log out' }).boundingBox();
    assert.ok(
      dot.x + dot.width <= strip.x + strip.width,
      `the badge ${JSON.stringify(dot)} leaves the strip ${JSON.stringify(strip)}`,
    );
    assert.ok(!overlap(dot, logout), 'the badge covers the last button of the strip');
    assert.equal((await syncBadge(page).innerText()).trim(), '');
    assert.ok(await syncBadge(page).getAttribute('title'), 'the collapsed badge keeps its label as the tooltip');
    await page.keyboard.press('Control+\\');

    await stack.context.setOffline(false);
    await page.getByText(BANNER).waitFor({ state: 'hidden' });
  },
);

// The dot's colour as drawn: green means "active", which an offline window cannot know.
const dotColour = (locator) => locator.evaluate((el) => getComputedStyle(el).backgroundColor);
const GREEN = 'rgb(34, 197, 94)';

scenario(
  'offline, neither the account row nor the page’s avatars show the green active dot; back online they do',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.setViewportSize({ width: 1200, height: 800 });
    const [workspace] = await service.call('GET', '/api/v1/workspaces');
    const { id } = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
      title: 'Present',
      content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Here.' }] }] },
    });
    await page.goto(`${stack.devhost.url}/app/page/${id}`);
    await page.locator('.ProseMirror p').click();
    await page.keyboard.type(' Typing.');
    const own = page.getByTestId('collaborator-avatar').first();
    await waitFor('my avatar active', async () => (await own.getAttribute('title'))?.endsWith('(active)'));
    // The dot on the account row's initial, found by where it is drawn rather than by a name.
    const accountDot = page.getByTestId('account-row').locator(':scope > span > span').first();
    assert.equal(await dotColour(accountDot), GREEN);

    await stack.context.setOffline(true);
    await page.getByText(BANNER).waitFor();
    await waitFor('the account dot no longer green', async () => (await dotColour(accountDot)) !== GREEN);
    await waitFor('my avatar no longer active', async () => (await own.getAttribute('title'))?.endsWith('(idle)'));
    assert.notEqual(await dotColour(own.locator('span').first()), GREEN);

    await stack.context.setOffline(false);
    await page.getByText(BANNER).waitFor({ state: 'hidden' });
    await waitFor('the account dot green again', async () => (await dotColour(accountDot)) === GREEN);
  },
);
