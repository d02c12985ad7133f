// The application shell in headless Chromium against the built assets and the development service.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { buildApp, launchBrowser, removeDir, serveApp, startService } from './harness.mjs';

let service;
let dist;
let app;
let browser;
let auth;

before(async () => {
  service = await startService();
  dist = buildApp(service.url);
  app = await serveApp(dist);
  browser = await launchBrowser();
  auth = await service.register(`shell-${Date.now()}@example.test`);
});

after(async () => {
  await browser?.close();
  await app?.close();
  service?.stop();
  if (dist) removeDir(dist);
});

async function newPage({ signedIn = false, storage = {}, ...options } = {}) {
  const context = await browser.newContext(options);
  if (signedIn) {
    await context.addInitScript((a) => {
      localStorage.setItem('qv_access_token', a.access_token);
      localStorage.setItem('qv_refresh_token', a.refresh_token);
      localStorage.setItem('qv_token_expires_at', String(Date.now() + a.expires_in * 1000));
    }, auth);
  }
  if (Object.keys(storage).length) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
  }
  const page = await context.newPage();
  return { context, page };
}

const pathOf = (page) => new URL(page.url()).pathname;
// A fake clock that stands still unless the test moves it.
async function stopClock(page) {
  const start = Date.now();
  await page.clock.install({ time: start });
  await page.clock.pauseAt(start + 1000);
}
const hooks = (page) => page.waitForFunction(() => Boolean(window.__ombryTest));
// The application has rendered into #root in place of the skeleton.
const rendered = async (page) => {
  await page.waitForFunction(() => {
    const root = document.getElementById('root');
    return root && !document.getElementById('app-skeleton') && root.childElementCount > 0;
  });
};
// Waits for the router to settle on a path.
const landsOn = (page, path) => page.waitForFunction((p) => location.pathname === p, path);

describe('start-up skeleton', () => {
  test('shows before the application renders and follows the colour scheme', async () => {
    const expected = {
      light: { background: 'rgb(255, 255, 255)', border: 'rgb(229, 231, 235)', top: 'rgb(75, 85, 99)' },
      dark: { background: 'rgb(26, 26, 26)', border: 'rgb(55, 65, 81)', top: 'rgb(156, 163, 175)' },
    };
    for (const scheme of ['light', 'dark']) {
      const { context, page } = await newPage({ colorScheme: scheme });
      let release;
      const held = new Promise((r) => (release = r));
      await page.route(/\/assets\/index-[^/]*\.js$/, async (route) => {
        await held;
        await route.continue();
      });
      await page.goto(`${app.url}/login`, { waitUntil: 'commit' });
      const skeleton = await page.waitForSelector('#root > #app-skeleton');
      const colours = await skeleton.evaluate((el) => {
        const box = getComputedStyle(el);
        const spinner = getComputedStyle(el.firstElementChild);
        return {
          background: box.backgroundColor,
          border: spinner.borderRightColor,
          top: spinner.borderTopColor,
          position: box.position,
        };
      });
      assert.deepEqual(colours, { ...expected[scheme], position: 'fixed' }, scheme);
      release();
      await rendered(page);
      await context.close();
    }
  });
});

describe('routes', () => {
  test('an unknown path lands on /login when signed out and on /app when signed in', async () => {
    const out = await newPage();
    for (const path of ['/', '/no/such/page', '/app', '/app/no/such/page']) {
      await out.page.goto(`${app.url}${path}`);
      await landsOn(out.page, '/login');
      await rendered(out.page);
    }
    await out.context.close();

    const signed = await newPage({ signedIn: true });
    for (const path of ['/', '/no/such/page', '/app/no/such/page']) {
      await signed.page.goto(`${app.url}${path}`);
      await landsOn(signed.page, '/app');
      await rendered(signed.page);
    }
    // A known route below /app stays where it is once the sign-in is restored.
    await signed.page.goto(`${app.url}/app/settings`);
    await rendered(signed.page);
    await signed.page.waitForTimeout(300);
    assert.equal(pathOf(signed.page), '/app/settings');
    await signed.context.close();
  });

  test('a collapsed sidebar stays collapsed after a reload; the peek panel does not', async () => {
    const { context, page } = await newPage({ signedIn: true });
    await page.goto(`${app.url}/app`);
    await hooks(page);
    await page.evaluate(() => {
      window.__ombryTest.layout.getState().setSidebarCollapsed(true);
      window.__ombryTest.layout.getState().openPeek('page-1');
    });
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('qv-layout')));
    assert.deepEqual(stored, {
      state: {
        sidebarCollapsed: true,
        confirmBeforeDelete: true,
        editorSpellcheck: true,
        startWeekOnMonday: false,
        defaultPageWidth: 'lg',
      },
      version: 0,
    });
    await page.reload();
    await hooks(page);
    const after = await page.evaluate(() => {
      const s = window.__ombryTest.layout.getState();
      return [s.sidebarCollapsed, s.peekPageId];
    });
    assert.deepEqual(after, [true, null]);
    await context.close();
  });
});

describe('toasts', () => {
  test('a toast leaves when its duration has passed, even under the pointer', async () => {
    const { context, page } = await newPage();
    await stopClock(page);
    await page.goto(`${app.url}/login`);
    await hooks(page);
    await page.evaluate(() => window.__ombryTest.toast.success('Page saved', undefined, 10_000));
    const item = await page.waitForSelector('.toast-item:has-text("Page saved")');
    await item.hover();
    await page.clock.fastForward(9_900);
    assert.ok(await page.$('.toast-item:has-text("Page saved")'), 'still shown before 10 s');
    await page.clock.fastForward(200);
    await page.waitForSelector('.toast-item', { state: 'detached' });
    await context.close();
  });
});

describe('languages', () => {
  test('a French web view shows French; a stored language other than en or fr shows English', async () => {
    const cases = [
      {
        name: 'French web view',
        options: { locale: 'fr-FR' },
        lang: 'fr',
        stored: 'fr',
        title: 'Vous avez reçu des crédits spéciaux !',
      },
      {
        name: 'qv_language=de',
        options: { locale: 'fr-FR', storage: { qv_language: 'de' } },
        lang: 'en',
        title: 'You got special credits!',
      },
    ];
    for (const c of cases) {
      const { context, page } = await newPage(c.options);
      await page.goto(`${app.url}/login`);
      await hooks(page);
      await page.evaluate(() =>
        window.__ombryTest.showPromo({
          sponsor_name: 'Acme',
          daily_limit_credits: 50,
          weekly_limit_credits: 200,
          expires_at: 'not a date',
        }),
      );
      const title = await page.waitForSelector('#promo-title');
      assert.equal(await title.textContent(), c.title, c.name);
      assert.equal(await page.evaluate(() => document.documentElement.lang), c.lang, c.name);
      if (c.stored) assert.equal(await page.evaluate(() => localStorage.getItem('qv_language')), c.stored, c.name);
      // No expiry row for an invalid date; Escape closes the dialog.
      assert.equal(await page.locator('[role="dialog"] li').count(), 2, c.name);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#promo-title', { state: 'detached' });
      await context.close();
    }
  });
});

describe('promotion codes', () => {
  test('the code of the address is captured by precedence, trimmed, and only when valid', async () => {
    const long = 'a'.repeat(65);
    const cases = [
      ['?promocode=%20SPRING24%20', 'SPRING24'],
      ['?promocode=&promo=fallback', 'fallback'],
      ['?promo=third&promo_code=second', 'second'],
      [`?promocode=${long}`, null],
      ['?promocode=with.dot', null],
    ];
    const { context, page } = await newPage();
    for (const [search, expected] of cases) {
      await page.goto(`${app.url}/login`);
      await page.evaluate(() => localStorage.clear());
      await page.goto(`${app.url}/register${search}`);
      await rendered(page);
      const stored = await page.evaluate(() => [
        localStorage.getItem('qv_promo_code'),
        localStorage.getItem('qv_promo_code_captured_at'),
      ]);
      assert.equal(stored[0], expected, search);
      assert.equal(stored[1] !== null, expected !== null, search);
    }
    await context.close();
  });

  test('a code captured 31 days ago is dropped at the next read; one of 29 days is kept', async () => {
    const day = 24 * 60 * 60 * 1000;
    const { context, page } = await newPage();
    await page.goto(`${app.url}/login`);
    await hooks(page);
    for (const [days, expected] of [
      [31, null],
      [29, 'KEEPME'],
    ]) {
      const result = await page.evaluate(
        ([capturedAt]) => {
          localStorage.setItem('qv_promo_code', 'KEEPME');
          localStorage.setItem('qv_promo_code_captured_at', String(capturedAt));
          return [window.__ombryTest.getStoredPromoCode(), localStorage.getItem('qv_promo_code')];
        },
        [Date.now() - days * day],
      );
      assert.deepEqual(result, [expected, expected], `${days} days`);
    }
    await context.close();
  });
});

describe('version poll', () => {
  test('the embedded version shows no overlay; another served version shows it and reloads', async () => {
    const same = await newPage();
    await stopClock(same.page);
    await same.page.goto(`${app.url}/login`);
    await rendered(same.page);
    await same.page.clock.fastForward(65_000);
    await same.page.waitForTimeout(200);
    assert.equal(await same.page.$('[data-testid="update-overlay"]'), null);
    await same.context.close();

    app.overrides.set('/version.json', JSON.stringify({ version: '9.9.9' }));
    try {
      const { context, page } = await newPage();
      await stopClock(page);
      await page.goto(`${app.url}/login`);
      await rendered(page);
      await page.clock.fastForward(5_000);
      const overlay = await page.waitForSelector('[data-testid="update-overlay"]');
      assert.match(await overlay.textContent(), /Updating.*A new version is available/);
      const reloaded = page.waitForEvent('load');
      await page.clock.fastForward(2_000);
      await reloaded;
      await rendered(page);
      await context.close();
    } finally {
      app.overrides.delete('/version.json');
    }
  });
});
