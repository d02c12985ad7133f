// The page view, the peek panel and the offline frame in the real program window (its test build,
// ombry-desktop-test, under WebKitWebDriver, Xvfb) at its first size and at its smallest, from a
// signed-in local copy with no service to reach. Each screen is kept as a screenshot in e2e/out/
// and checked for overlaps and spills. Usage: node --test page_screens.window.mjs, OMBRY_DESKTOP =
// the test build.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, startDriver, makeHome, pngSummary, waitFor } from './webdriver.mjs';
import { keepPng, windowTest as windowCase } from './window_cases.mjs';

const binary = process.env.OMBRY_DESKTOP;
const SIZES = [
  { width: 1200, height: 800 },
  { width: 800, height: 600 },
];
const NOW = '2026-01-05T10:00:00+00:00';
// The editor hands the stored content to live collaboration once that has settled: at most 2 s
// when no collaboration service answers, as here. Pictures are taken after that.
const COLLAB_SETTLE_MS = 2500;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const USER = { id: 'wd-user', email: 'window@example.test', name: 'Window User', is_admin: false };
const WORKSPACE = {
  id: 'wd-ws',
  name: 'Window Team',
  slug: 'window-team',
  owner_id: USER.id,
  role: 'owner',
  created_at: NOW,
  updated_at: NOW,
};
const text = (value) => ({ type: 'text', text: value });
const page = (id, title, icon, parent_id, position, content) => ({
  id,
  workspace_id: WORKSPACE.id,
  parent_id,
  title,
  icon,
  cover_image: '',
  content,
  position,
  page_type: 'document',
  page_width: 'md',
  created_by: USER.id,
  created_at: NOW,
  updated_at: NOW,
  locked_by: null,
  locked_at: null,
  locked_by_name: null,
});
const BODY = {
  type: 'doc',
  content: [
    { type: 'heading', attrs: { level: 2 }, content: [text('This week')] },
    { type: 'paragraph', content: [text('Pair with a teammate on the first ticket and read the handbook.')] },
    {
      type: 'taskList',
      content: [
        {
          type: 'taskItem',
          attrs: { checked: true },
          content: [{ type: 'paragraph', content: [text('Laptop set up')] }],
        },
        {
          type: 'taskItem',
          attrs: { checked: false },
          content: [{ type: 'paragraph', content: [text('First review')] }],
        },
      ],
    },
  ],
};
const PAGES = [
  page('wd-top', 'Handbook', '📚', null, 1, { type: 'doc', content: [{ type: 'paragraph' }] }),
  page('wd-middle', 'Onboarding', '🚀', 'wd-top', 1, { type: 'doc', content: [{ type: 'paragraph' }] }),
  page('wd-leaf', 'First week', '🗓️', 'wd-middle', 1, BODY),
  page('wd-peek', 'Meeting notes', '📋', null, 2, BODY),
];
const FAVORITES = [
  {
    id: 'wd-fav',
    user_id: USER.id,
    page_id: 'wd-middle',
    position: 1,
    page_title: 'Onboarding',
    page_icon: '🚀',
    page_type: 'document',
    page_workspace_id: WORKSPACE.id,
    created_at: NOW,
  },
];

let home;
let driver;
let session;

async function invoke(name, args) {
  const reply = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ombry.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (error) => done({ error: String(error) }));`,
    [name, args],
  );
  if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

const shown = (css) =>
  session.execute(`const el = document.querySelector(arguments[0]); return !!el && el.getClientRects().length > 0;`, [
    css,
  ]);

/** The window's inner size, after asking the window system for the outer one. */
async function resize(size) {
  await session.setRect({ width: size.width, height: size.height });
  await waitFor(`a ${size.width}x${size.height} window`, async () => {
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    return inner[0] === size.width && inner[1] === size.height;
  });
}

async function keep(name) {
  const png = await session.screenshot();
  keepPng(name, png);
  return pngSummary(png);
}

/** Rectangles of the frame's parts and the document's scroll size, read in the page. */
function measure() {
  return session.execute(`
    const box = (css) => { const el = document.querySelector(css); if (!el) return null; const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    return {
      badge: box('[data-testid="sync-dot"]') && (() => { const r = document.querySelector('[data-testid="sync-dot"]').parentElement.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })(),
      account: box('[data-testid="account-row"]'),
      header: box('[data-testid="page-header"]'),
      scroll: { width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight },
    };`);
}

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

function assertFits(m, size, label) {
  assert.ok(m.badge && m.account, `${label}: badge and account row shown`);
  assert.ok(
    !overlap(m.badge, m.account),
    `${label}: the badge ${JSON.stringify(m.badge)} covers the account row ${JSON.stringify(m.account)}`,
  );
  assert.ok(m.account.y + m.account.height <= size.height, `${label}: the account row ends inside the window`);
  assert.ok(
    m.scroll.height <= size.height && m.scroll.width <= size.width,
    `${label}: the document scrolls ${JSON.stringify(m.scroll)}`,
  );
}

/** A window test that leaves a screenshot in e2e/out/ when it fails. */
const windowTest = (name, body) => windowCase(name, body, { shoot: () => session.screenshot() });

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  home = makeHome();
  driver = await startDriver(home.env);
  session = await Session.create(driver.base, binary);
  await session.navigate('ombry://localhost/login');
  await waitFor('the embedded page', async () => (await session.execute('return document.readyState')) === 'complete');
  // A signed-in local copy, as a start online leaves it; the service itself is not there.
  await invoke('cache_user', { user: JSON.stringify(USER) });
  await invoke('cache_workspaces', { workspaces: JSON.stringify([WORKSPACE]) });
  await invoke('cache_pages', { pages: JSON.stringify(PAGES) });
  await invoke('cache_favorites', { favorites: JSON.stringify(FAVORITES) });
  await session.execute(`
    localStorage.setItem('qv_access_token', 'window-token');
    localStorage.setItem('qv_refresh_token', 'window-refresh');
    localStorage.setItem('qv_token_expires_at', String(Date.now() + 3_600_000));
    localStorage.setItem('qv_language', 'en');`);
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await home?.removeWhenReleased();
});

for (const size of SIZES) {
  const tag = `${size.width}x${size.height}`;

  windowTest(`offline frame, page view and peek panel at ${tag}`, async () => {
    await resize(size);
    await session.navigate('ombry://localhost/app/page/wd-leaf');
    await waitFor(
      'the page view with its editor',
      () => shown('[data-testid="page-view"][data-page-id="wd-leaf"] .ProseMirror h2'),
      30000,
    );
    await sleep(COLLAB_SETTLE_MS);
    await waitFor('the body after collaboration settled', () => shown('[data-testid="page-view"] .ProseMirror h2'));
    await waitFor(
      'the offline banner',
      () => session.execute(`return document.body.innerText.includes('You are offline.')`),
      30000,
    );
    await waitFor('the trail in the header', () =>
      shown('[data-testid="page-header"] [data-testid="breadcrumbs"] a[href="/app/page/wd-middle"]'),
    );
    assertFits(await measure(), size, `offline frame ${tag}`);
    assert.ok(!(await keep(`offline-frame-${tag}`)).uniform);

    // The page view itself, the banner dismissed.
    await session.click(await session.find('[role="status"] button'));
    await waitFor(
      'the banner to go',
      async () => !(await session.execute(`return document.body.innerText.includes('You are offline.')`)),
    );
    assertFits(await measure(), size, `page view ${tag}`);
    assert.ok(!(await keep(`page-view-${tag}`)).uniform);

    // The "More options" hint at the window's right edge stays inside the window.
    await session.actions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          {
            type: 'pointerMove',
            duration: 0,
            origin: { 'element-6066-11e4-a52e-4f735466cecf': await session.find('[data-testid="more-options"]') },
            x: 0,
            y: 0,
          },
        ],
      },
    ]);
    await waitFor('the "More options" hint', () => shown('[data-testid="hover-hint"]'));
    const hint = await session.execute(
      `const r = document.querySelector('[data-testid="hover-hint"]').getBoundingClientRect(); return [r.left, r.right, window.innerWidth];`,
    );
    assert.ok(hint[0] >= 0 && hint[1] <= hint[2], `the hint ${JSON.stringify(hint)} runs past the window`);
    await keep(`more-options-hint-${tag}`);
    await session.actions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          {
            type: 'pointerMove',
            duration: 0,
            origin: 'viewport',
            x: Math.round(size.width / 2),
            y: Math.round(size.height / 2),
          },
        ],
      },
    ]);
    await waitFor('the hint to go', async () => !(await shown('[data-testid="hover-hint"]')));

    await session.execute(`window.dispatchEvent(new CustomEvent('peek-page', { detail: { pageId: 'wd-peek' } }))`);
    await waitFor('the peek panel with its body', () =>
      shown('[data-testid="peek-panel"] [data-testid="peek-editor"] .ProseMirror h2'),
    );
    await sleep(COLLAB_SETTLE_MS);
    await waitFor('the peek body after collaboration settled', () =>
      shown('[data-testid="peek-panel"] .ProseMirror h2'),
    );
    // Let the slide-in finish before the picture.
    await waitFor('the panel at the right edge', () =>
      session.execute(`
      const r = document.querySelector('[data-testid="peek-panel"]').getBoundingClientRect();
      return Math.abs(r.right - window.innerWidth) < 1;`),
    );
    assert.ok(!(await keep(`peek-panel-${tag}`)).uniform);
  });
}

// Each change of the dot redraws the whole window in this engine without a GPU: a sync that runs
// for minutes must not redraw it at the display's rate. The dot shows two levels, never a fade.
windowTest('while a sync runs, the badge dot pulses in two steps, with no fade between them', async () => {
  await session.navigate('ombry://localhost/app/page/wd-leaf');
  await waitFor('the signed-in frame with its badge', () => shown('[data-testid="sync-dot"]'), 30000);
  const levels = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    // The engine's own reports (offline, here) would end the sync; each is answered in the same task.
    const syncing = { status: 'syncing', pending: 2 };
    window.__ombry.listen('sync-status', (p) => p.status !== 'syncing' && window.__ombry.emit('sync-status', syncing));
    window.__ombry.emit('sync-status', syncing);
    const seen = new Set();
    let started = null;
    // Two cycles of the pulse, from the first sample that shows the sync.
    const sample = () => {
      const dot = document.querySelector('[data-testid="sync-dot"]');
      if (started === null && dot.dataset.colour === 'amber') started = performance.now();
      if (started !== null) seen.add(dot.dataset.colour + ' ' + getComputedStyle(dot).opacity);
      if (started === null || performance.now() - started < 4500) setTimeout(sample, 20);
      else done([...seen].sort());
    };
    sample();`);
  assert.deepEqual(levels, ['amber 0.5', 'amber 1']);
});

// The credit bar pulses for 800 ms when the day's credits change, shorter than one step of the
// pulse: it must dim at once, or that pulse would not show at all.
windowTest('a pulse shorter than one step still shows: the bar dims at once and comes back after', async () => {
  await session.navigate('ombry://localhost/app/page/wd-leaf');
  await waitFor('the signed-in frame', () => shown('[data-testid="sync-dot"]'), 30000);
  const seen = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const bar = document.createElement('div');
    bar.className = 'h-1 w-24 bg-green-500 animate-pulse';
    document.body.append(bar);
    const during = new Set();
    const after = new Set();
    const started = performance.now();
    const sample = () => {
      const at = performance.now() - started;
      if (at >= 800 && bar.classList.contains('animate-pulse')) bar.classList.remove('animate-pulse');
      (at < 800 ? during : after).add(getComputedStyle(bar).opacity);
      if (at < 1000) setTimeout(sample, 20);
      else {
        bar.remove();
        done({ during: [...during], after: [...after] });
      }
    };
    sample();`);
  assert.deepEqual(seen, { during: ['0.5'], after: ['1'] });
});
