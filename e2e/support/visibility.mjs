// Checks that what a suite opens (menus, popovers, pop-ups, dialogs) can really be seen and
// pressed by a person: at the centre of each element, inside the viewport, the topmost element is
// that element or one of its children. A suite that chooses items by test id or by keyboard passes
// even when an item is clipped by a scrolling ancestor or covered by another layer; this check does
// not. The same page-side check serves the browser suites (Playwright) and the window suites (a
// script run in the page through WebDriver). Called from the test's own thread only.
import { waitFor } from './wait.mjs';

// How long an element may take to become visible (a menu's opening transition, a lazily loaded
// list) before the last report is thrown.
const SETTLE_MS = 3000;

/**
 * Runs in the page: one report per element. `scrollWithin` is the element (a menu) whose own
 * scrolling lists may be scrolled to bring each item into view, as a person would scroll them;
 * scrolling containers outside it are never moved, so an item clipped by one of them fails.
 * Self-contained: it is sent to the page as source text.
 */
function visibilityReports(elements, scrollWithin) {
  const describe = (node) => {
    if (!node) return 'nothing';
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (!el) return 'nothing';
    const id = el.getAttribute('data-testid');
    const role = el.getAttribute('role');
    const classes = typeof el.className === 'string' ? el.className.trim().split(/\s+/).slice(0, 2).join('.') : '';
    const text = (el.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 40);
    return (
      el.tagName.toLowerCase() +
      (id ? `[data-testid="${id}"]` : '') +
      (role ? `[role="${role}"]` : '') +
      (classes ? `.${classes}` : '') +
      (text ? ` "${text}"` : '')
    );
  };
  const scrollable = (el, axis) => {
    const style = getComputedStyle(el);
    const overflow = axis === 'y' ? style.overflowY : style.overflowX;
    const room = axis === 'y' ? el.scrollHeight - el.clientHeight : el.scrollWidth - el.clientWidth;
    return room > 0 && /(auto|scroll|overlay)/.test(overflow);
  };
  // Scroll the lists between the element and `scrollWithin` (inclusive) so that the element is
  // inside each of them.
  const bringIntoLists = (el) => {
    if (!scrollWithin || !scrollWithin.contains(el)) return;
    for (let box = el.parentElement; box; box = box.parentElement) {
      const r = el.getBoundingClientRect();
      const b = box.getBoundingClientRect();
      if (scrollable(box, 'y')) {
        if (r.top < b.top) box.scrollTop -= b.top - r.top;
        else if (r.bottom > b.bottom) box.scrollTop += Math.min(r.bottom - b.bottom, r.top - b.top);
      }
      if (scrollable(box, 'x')) {
        if (r.left < b.left) box.scrollLeft -= b.left - r.left;
        else if (r.right > b.right) box.scrollLeft += Math.min(r.right - b.right, r.left - b.left);
      }
      if (box === scrollWithin) break;
    }
  };
  const faded = (el) => {
    let opacity = 1;
    for (let node = el; node && node.nodeType === 1; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.display === 'none') return 'display: none';
      opacity *= Number(style.opacity);
    }
    if (getComputedStyle(el).visibility === 'hidden') return 'visibility: hidden';
    return opacity < 0.1 ? `opacity ${opacity.toFixed(2)}` : null;
  };
  return elements.map((el) => {
    bringIntoLists(el);
    const what = describe(el);
    const r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return { what, ok: false, why: `has no size (${r.width}x${r.height})` };
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const where = `centre (${Math.round(x)}, ${Math.round(y)})`;
    const vw = document.documentElement.clientWidth;
    const vh = document.documentElement.clientHeight;
    if (x < 0 || y < 0 || x >= vw || y >= vh)
      return { what, ok: false, why: `${where} is outside the ${vw}x${vh} viewport` };
    const hidden = faded(el);
    if (hidden) return { what, ok: false, why: `is not drawn (${hidden})` };
    const hit = document.elementFromPoint(x, y);
    if (hit && (hit === el || el.contains(hit))) return { what, ok: true };
    return { what, ok: false, why: `${where} hits ${describe(hit)}` };
  });
}

const failures = (reports) => reports.filter((r) => !r.ok);
const message = (label, bad, count) =>
  `${label}: ${bad.length} of ${count} not visible\n` + bad.map((r) => `  ${r.what} ${r.why}`).join('\n');

async function settle(label, read) {
  let last = { reports: [] };
  try {
    await waitFor(
      label,
      async () => {
        last = { reports: await read() };
        return last.reports.length > 0 && failures(last.reports).length === 0;
      },
      SETTLE_MS,
    );
  } catch (error) {
    if (last.reports.length === 0) throw new Error(`${label}: nothing matched (${error.message})`);
    throw new Error(message(label, failures(last.reports), last.reports.length));
  }
}

/**
 * Playwright: asserts that every element `locator` matches (at least one) is visible at its centre
 * inside the viewport. Throws naming `label`, each failing element and what was hit instead.
 */
export async function expectVisible(page, locator, { label } = {}) {
  await settle(label ?? String(locator), () => locator.evaluateAll(visibilityReports, null));
}

/**
 * Playwright: the container (a menu, popover or dialog) and every item in it matching
 * `itemSelector` are visible; the container's own scrolling lists are scrolled to each item first.
 */
export async function expectMenuItemsVisible(page, containerLocator, itemSelector) {
  const container = containerLocator.first();
  await container.waitFor({ state: 'visible' });
  await expectVisible(page, container, { label: String(containerLocator) });
  const handle = await container.elementHandle();
  try {
    await settle(`${containerLocator} ${itemSelector}`, () =>
      container.locator(itemSelector).evaluateAll(visibilityReports, handle),
    );
  } finally {
    await handle?.dispose();
  }
}

// The same check through WebDriver's script execution: `arguments` are (selector, item selector);
// without an item selector every element matching the selector is checked, with one the items of
// the first match.
const WINDOW_SCRIPT = `
  const reports = ${visibilityReports.toString()};
  const [selector, itemSelector] = arguments;
  const containers = [...document.querySelectorAll(selector)];
  if (!itemSelector) return reports(containers, null);
  if (containers.length === 0) return [];
  return reports([...containers[0].querySelectorAll(itemSelector)], containers[0]);
`;

/** WebDriver (`Session` of e2e/webdriver/webdriver.mjs): every element matching `css` is visible. */
export async function expectVisibleInWindow(session, css, { label } = {}) {
  await settle(label ?? css, () => session.execute(WINDOW_SCRIPT, [css, null]));
}

/** WebDriver: the first element matching `containerCss` and each of its `itemSelector` items are visible. */
export async function expectMenuItemsVisibleInWindow(session, containerCss, itemSelector) {
  await expectVisibleInWindow(session, containerCss);
  await settle(`${containerCss} ${itemSelector}`, () => session.execute(WINDOW_SCRIPT, [containerCss, itemSelector]));
}
