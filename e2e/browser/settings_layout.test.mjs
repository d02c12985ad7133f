// The settings and the administration console in French at the window's first and smallest sizes:
// role words in French, a tab strip whose names stay on one line each, every tab in sight, and the
// users table scrolling inside its card. Pictures of both at 800x600 are kept in e2e/out/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { outDir, startStack, waitFor } from '../support/stack.mjs';
import { expectMenuItemsVisible } from '../support/visibility.mjs';

const EMAIL = 'a-rather-long-address-for-the-admin-table@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const SIZES = [
  { width: 1200, height: 800 },
  { width: 800, height: 600 },
];

let stack;

before(async () => {
  stack = await startStack();
  const service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
  for (const name of ['second', 'third'])
    await new ServiceClient(stack.service.url).register(`${name}-person-with-a-long-address@example.test`, PASSWORD);
  // The console is for instance administrators, a flag only the service's own database sets.
  const dir = join(stack.root, 'service');
  const db = readdirSync(dir).find((f) => f.endsWith('.db'));
  assert.ok(db, `no database file in ${dir}`);
  execFileSync('sqlite3', [join(dir, db), `UPDATE users SET is_admin = 1 WHERE email = '${EMAIL}'`]);
  await stack.page.goto(`${stack.devhost.url}/login`);
  await stack.page.evaluate(() => localStorage.setItem('qv_language', 'fr'));
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

scenario(
  'French settings: role words in French and one line per tab name, every tab visible, at 1200x800 and 800x600',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.goto(`${stack.devhost.url}/app/settings`);
    await page.getByTestId('settings-tab-workspace').click();
    const badge = page.getByTestId('member-badge').first();
    await badge.waitFor();
    assert.equal((await badge.innerText()).trim(), 'Propriétaire');
    await page.getByText(/· propriétaire$/).waitFor();
    for (const size of SIZES) {
      await page.setViewportSize(size);
      const label = `${size.width}x${size.height}`;
      await expectMenuItemsVisible(page, page.getByRole('tablist'), '[role="tab"]');
      const tabs = await page.getByRole('tab').evaluateAll((els) =>
        els.map((el) => {
          const icon = el.querySelector('svg').getBoundingClientRect();
          const text = el.textContent.trim();
          // The name's own line boxes, without the icon beside it.
          const range = document.createRange();
          range.selectNodeContents([...el.childNodes].find((n) => n.nodeType === Node.TEXT_NODE));
          return {
            text,
            lines: new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size,
            icon: icon.width,
          };
        }),
      );
      assert.deepEqual(
        tabs.map((t) => t.text),
        ['Compte', 'Espace de travail', 'Préférences', 'IA', 'Administration'],
      );
      for (const tab of tabs) {
        assert.equal(tab.lines, 1, `${label}: "${tab.text}" runs over ${tab.lines} lines`);
        assert.equal(tab.icon, 15, `${label}: the icon of "${tab.text}" is ${tab.icon} px wide`);
      }
      await page.screenshot({ path: join(outDir, `settings-fr-${label}.png`) });
    }
  },
);

scenario(
  'the French admin users table scrolls inside its card at 800x600 and the screen does not spill',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await page.setViewportSize({ width: 800, height: 600 });
    await page.goto(`${stack.devhost.url}/app/admin`);
    const table = page.getByTestId('admin-users');
    await waitFor('three users', async () => (await page.getByTestId('admin-user').count()) === 3);
    // Measured from the table up, so that a table with no scrolling box of its own is seen as such.
    const box = await table.evaluate((el) => {
      const section = el.closest('section');
      const scrolling = (node) => /auto|scroll/.test(getComputedStyle(node).overflowX);
      let box = el.parentElement;
      while (box !== section && !scrolling(box)) box = box.parentElement;
      const card = section.getBoundingClientRect();
      const r = box.getBoundingClientRect();
      return {
        scrolls: scrolling(box) && box.scrollWidth > box.clientWidth,
        right: r.right,
        cardRight: card.right,
        width: innerWidth,
      };
    });
    assert.ok(box.scrolls, 'the table is wider than its card at 800x600 and should scroll');
    assert.ok(box.right <= box.cardRight + 0.5, `the table ends at ${box.right}, past its card at ${box.cardRight}`);
    assert.ok(box.cardRight <= box.width, `the card ends at ${box.cardRight}, past the window`);
    // A person can reach the last column by scrolling the table.
    await page.getByTestId('admin-users-scroll').evaluate((el) => el.scrollTo(el.scrollWidth, 0));
    await expectMenuItemsVisible(page, page.getByTestId('admin-users-scroll'), 'th:last-child');
    await page.getByTestId('admin-users-scroll').evaluate((el) => el.scrollTo(0, 0));
    assert.ok(await table.isVisible());
    await page.screenshot({ path: join(outDir, 'admin-fr-800x600.png') });
  },
);
