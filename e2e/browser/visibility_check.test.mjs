// The menu-visibility check itself, on small fixtures in headless Chromium: it must pass what a
// person can see and press, and name what is clipped, covered, faded or outside the window.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { expectMenuItemsVisible, expectVisible } from '../support/visibility.mjs';
import { launchBrowser } from '../support/stack.mjs';

let dir;
let context;
let page;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'ombry-visibility-'));
  context = await launchBrowser(dir);
  page = context.pages()[0] ?? (await context.newPage());
  await page.setViewportSize({ width: 800, height: 600 });
});

after(async () => {
  await context?.close();
  rmSync(dir, { recursive: true, force: true });
});

const item = 'style="display:block;height:30px"';
// A menu opened inside a short strip that scrolls (and so clips), as a tab strip with overflow does.
const CLIPPED_BY_STRIP = `
  <div style="overflow-x:auto;height:40px;white-space:nowrap">
    <div id="menu" style="position:relative">
      <button ${item}>First</button><button ${item}>Second</button><button ${item}>Third</button>
    </div>
  </div>`;
// A menu whose own list scrolls: items below the fold are reachable by scrolling the menu.
const OWN_SCROLLING_LIST = `
  <div id="menu" style="position:fixed;top:10px;left:10px;width:200px">
    <div style="max-height:70px;overflow-y:auto">
      ${Array.from({ length: 8 }, (_, i) => `<button ${item}>Item ${i}</button>`).join('')}
    </div>
  </div>`;

const cases = [
  {
    name: 'plain menu',
    html: `<div id="menu"><button ${item}>One</button><button ${item}>Two</button></div>`,
    fails: null,
  },
  { name: 'items inside the menu’s own scrolling list', html: OWN_SCROLLING_LIST, fails: null },
  { name: 'menu clipped by a scrolling ancestor', html: CLIPPED_BY_STRIP, fails: /not visible\n.*hits body/ },
  {
    name: 'item covered by another layer',
    html: `<div id="menu"><button ${item}>One</button><button id="b" ${item}>Two</button></div>
      <div style="position:fixed;top:40px;left:0;width:100%;height:40px;background:#fff">cover</div>`,
    fails: /"Two" centre \(\d+, \d+\) hits div "cover"/,
  },
  {
    name: 'menu below the window',
    html: `<div id="menu" style="position:absolute;top:700px"><button ${item}>Low</button></div>`,
    fails: /outside the 800x600 viewport/,
  },
  {
    name: 'invisible item',
    html: `<div id="menu"><button ${item}>One</button><button style="display:block;height:30px;opacity:0">Ghost</button></div>`,
    fails: /"Ghost" is not drawn \(opacity 0\.00\)/,
  },
];

for (const { name, html, fails } of cases) {
  test(`menu check: ${name}`, async () => {
    await page.setContent(`<body style="margin:0">${html}</body>`);
    const run = expectMenuItemsVisible(page, page.locator('#menu'), 'button');
    if (fails) await assert.rejects(run, fails);
    else await run;
  });
}

test('expectVisible names the label and fails when nothing matches', async () => {
  await page.setContent('<p>nothing here</p>');
  await assert.rejects(
    expectVisible(page, page.locator('#missing'), { label: 'the missing menu' }),
    /the missing menu: nothing matched/,
  );
});
