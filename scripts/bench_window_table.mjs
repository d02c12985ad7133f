// Window benchmark case: a table view of 5,000 rows x 12 columns opened from the local cache with no
// service to reach, then scrolled from top to bottom, in the program's test build under
// WebKitWebDriver, in a few windows one after the other, judged on the medians of their figures. Floor, in the same window and run: a plain HTML table of the same visible rows,
// read from the local cache by the same command. Memory: the window's process tree with the view
// open and scrolled, against the same window before the view was opened; the floor runs after it.
// The long session: rounds of a document page typed into, the table view opened, scrolled to its
// end and left again, with the tree's memory after the second round and after the last.
import { readFileSync, readdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { Session, makeHome, startDriver, waitFor } from '../e2e/webdriver/webdriver.mjs';

const ROWS = 5000;
const OPENS = 3;
const SESSION_KEYS = 50;
const NOW = '2026-01-05T10:00:00+00:00';
const USER = { id: 'bench-user', email: 'bench@example.test', name: 'Bench User', is_admin: false };
const WORKSPACE = {
  id: 'bench-ws',
  name: 'Bench',
  slug: 'bench',
  owner_id: USER.id,
  role: 'owner',
  created_at: NOW,
  updated_at: NOW,
};
const DATABASE_ID = 'bench-db';
const PAGE_ID = 'bench-db-page';

const property = (id, name, type, config = {}) => ({
  id,
  database_id: DATABASE_ID,
  name,
  type,
  config,
  position: 0,
  created_at: NOW,
});
const STATUS = [
  { id: 's1', label: 'Open', color: 'green' },
  { id: 's2', label: 'Doing', color: 'blue' },
  { id: 's3', label: 'Closed', color: 'red' },
];
const PRIORITY = [
  { id: 'p1', label: 'Low', color: 'gray' },
  { id: 'p2', label: 'High', color: 'orange' },
];
const PROPERTIES = [
  property('name', 'Name', 'text'),
  property('notes', 'Notes', 'text'),
  property('owner', 'Owner', 'text'),
  property('qty', 'Qty', 'number'),
  property('price', 'Price', 'number'),
  property('score', 'Score', 'number'),
  property('status', 'Status', 'select', { options: STATUS }),
  property('priority', 'Priority', 'select', { options: PRIORITY }),
  property('due', 'Due', 'date'),
  property('start', 'Start', 'date'),
  property('total', 'Total', 'formula', { formula: '{qty}*{price}' }),
  property('double', 'Double', 'formula', { formula: '{score}*2' }),
].map((p, position) => ({ ...p, position }));

const day = (i) => new Date(Date.UTC(2026, 0, 1) + (i % 365) * 86_400_000).toISOString().slice(0, 10);
const rowRecords = (rows) =>
  Array.from({ length: rows }, (_, i) => ({
    id: `bench-row-${i}`,
    database_id: DATABASE_ID,
    cells: {
      name: `Item number ${i}`,
      notes: `Notes for row ${i}: keep it short`,
      owner: ['Ada', 'Grace', 'Linus', 'Barbara'][i % 4],
      qty: i % 97,
      price: (i % 50) + 0.5,
      score: i % 10,
      status: STATUS[i % 3].id,
      priority: PRIORITY[i % 2].id,
      due: day(i),
      start: day(i + 30),
    },
    position: i + 1,
    created_by: USER.id,
    created_at: NOW,
    updated_at: NOW,
  }));
const DATABASE = {
  id: DATABASE_ID,
  workspace_id: WORKSPACE.id,
  page_id: PAGE_ID,
  title: 'Inventory',
  created_by: USER.id,
  created_at: NOW,
  updated_at: NOW,
  properties: PROPERTIES,
  views: [
    {
      id: 'bench-view',
      database_id: DATABASE_ID,
      name: 'Table',
      type: 'table',
      config: {},
      position: 0,
      created_by: USER.id,
      created_at: NOW,
      updated_at: NOW,
    },
  ],
};
const PAGES = [
  {
    id: 'bench-home',
    workspace_id: WORKSPACE.id,
    parent_id: null,
    title: 'Notes',
    icon: '📄',
    cover_image: '',
    // The usual page: a couple of hundred blocks to type into.
    content: {
      type: 'doc',
      content: Array.from({ length: 200 }, (_, i) =>
        i % 10
          ? {
              type: 'paragraph',
              content: [{ type: 'text', text: `Line ${i} of the notes, a sentence of usual length.` }],
            }
          : { type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: `Part ${i / 10}` }] },
      ),
    },
    position: 1,
    page_type: 'document',
    page_width: 'md',
    created_by: USER.id,
    created_at: NOW,
    updated_at: NOW,
    locked_by: null,
    locked_at: null,
    locked_by_name: null,
  },
  {
    id: PAGE_ID,
    workspace_id: WORKSPACE.id,
    parent_id: null,
    title: 'Inventory',
    icon: '📦',
    cover_image: '',
    content: null,
    position: 2,
    page_type: 'database',
    page_width: 'full',
    created_by: USER.id,
    created_at: NOW,
    updated_at: NOW,
    locked_by: null,
    locked_at: null,
    locked_by_name: null,
  },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/**
 * The tree's PSS, and the anonymous part of it, in MiB. The rest is its share of mapped files
 * (the engine's libraries): that share changes as other programs on the machine map the same
 * files, the anonymous part only with what the tree itself holds.
 */
function treeMemoryMiB(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; ++i) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${all[i]}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        all.push(
          ...readFileSync(`/proc/${all[i]}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
        );
      } catch {
        // ended meanwhile
      }
    }
  }
  const kib = { pss: 0, anon: 0 };
  for (const id of new Set(all)) {
    try {
      const rollup = readFileSync(`/proc/${id}/smaps_rollup`, 'utf8');
      kib.pss += Number(/^Pss:\s+(\d+) kB$/m.exec(rollup)?.[1] ?? 0);
      kib.anon += Number(/^Pss_Anon:\s+(\d+) kB$/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return { pss: kib.pss / 1024, anon: kib.anon / 1024 };
}

/** The tree's memory once it has settled: the medians of a few samples after a pause. */
async function settledMemory(pid) {
  await sleep(3000);
  const samples = [];
  for (let i = 0; i < 5; ++i) {
    samples.push(treeMemoryMiB(pid));
    await sleep(300);
  }
  return { pss: median(samples.map((m) => m.pss)), anon: median(samples.map((m) => m.anon)) };
}

// In the page: the time from a start to the first frame after the one that drew the rows. Rows
// found at a frame's start are drawn by that frame; the floor's table, there before any frame, is
// drawn by the first one, so both end one frame after their rows were first seen at a frame.
// A page that does not get there within a minute fails with what it shows instead.
const PAINTED = `
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const painted = async (start, present, what) => {
  do {
    await frame();
    if (performance.now() - start > 60000)
      throw new Error(what + ' not there 60 s on; the page shows: ' + document.body.innerText.slice(0, 200));
  } while (!present());
  await frame();
  return performance.now() - start;
};`;

/** Opens the database page inside the app (no reload) and times it to its first rows painted. */
const OPEN_VIEW = `${PAINTED}
const done = arguments[arguments.length - 1];
const start = performance.now();
history.pushState(null, '', '/app/page/${PAGE_ID}');
dispatchEvent(new PopStateEvent('popstate'));
painted(start, () => document.querySelector('[data-testid="table-row"]'), 'the table rows').then(
  (ms) => done({ ms, rows: document.querySelectorAll('[data-testid="table-row"]').length }),
  (error) => done({ error: String(error) }));`;

const CLOSE_VIEW = `
const done = arguments[arguments.length - 1];
history.pushState(null, '', '/app/page/bench-home');
dispatchEvent(new PopStateEvent('popstate'));
const began = performance.now();
const wait = () => {
  if (!document.querySelector('[data-testid="table-view"]')) return done(true);
  if (performance.now() - began > 60000) return done({ error: 'the table view still shown 60 s after leaving its page' });
  requestAnimationFrame(wait);
};
wait();`;

// The floor: the same read of the cache, then a plain table of as many rows as the view shows in
// its box, with the same texts, over the page.
const FLOOR = `${PAINTED}
const done = arguments[arguments.length - 1];
const [visible, columns] = arguments;
const start = performance.now();
(async () => {
  const rows = JSON.parse(await window.__ombry.invoke('get_cached_database_rows', { database_id: '${DATABASE_ID}' }));
  const table = document.createElement('table');
  table.id = 'bench-floor';
  table.style.cssText = 'position:fixed;inset:0;z-index:9999;background:white;font-size:14px;border-collapse:collapse';
  const body = document.createElement('tbody');
  for (const row of rows.slice(0, visible)) {
    const tr = document.createElement('tr');
    tr.style.height = '34px';
    for (const column of columns) {
      const td = document.createElement('td');
      const value = column === 'total' ? row.cells.qty * row.cells.price : column === 'double' ? row.cells.score * 2 : row.cells[column];
      td.textContent = value === undefined ? '' : String(value);
      tr.appendChild(td);
    }
    body.appendChild(tr);
  }
  table.appendChild(body);
  document.body.appendChild(table);
  const ms = await painted(start, () => document.getElementById('bench-floor'), 'the plain table');
  table.remove();
  return ms;
})().then((ms) => done({ ms }), (error) => done({ error: String(error) }));`;

// Rows of the view inside its scrolling box.
const VISIBLE_ROWS = `
const box = document.querySelector('[data-testid="table-view"] > div');
const top = box.getBoundingClientRect().top, bottom = box.getBoundingClientRect().bottom;
return [...document.querySelectorAll('[data-testid="table-row"]')].filter((r) => { const b = r.getBoundingClientRect(); return b.bottom > top && b.top < bottom; }).length;`;

// Scrolls the view's box from top to bottom, STEP pixels a frame, and times every frame.
const SCROLL = `
const done = arguments[arguments.length - 1];
const step = arguments[0];
const box = document.querySelector('[data-testid="table-view"] > div');
box.scrollTop = 0;
const gaps = [];
const began = performance.now();
let last = 0;
const tick = (at) => {
  if (last) gaps.push(at - last);
  last = at;
  const bottom = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
  // A machine too slow to get there in two minutes is a miss, reported with what it reached.
  if (bottom || performance.now() - began > 120000) {
    requestAnimationFrame(() => {
      const rows = [...document.querySelectorAll('[data-testid="table-row"]')];
      done({ gaps, bottom, reached: box.scrollTop + box.clientHeight, height: box.scrollHeight,
        lastRow: rows.at(-1)?.getAttribute('data-row-id'), rendered: rows.length });
    });
    return;
  }
  box.scrollTop += step;
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);`;

async function run(session, script, args = []) {
  const reply = await session.executeAsync(script, args);
  if (reply && typeof reply === 'object' && 'error' in reply) throw new Error(reply.error);
  return reply;
}

async function invoke(session, name, args) {
  const reply = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__ombry.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (error) => done({ error: String(error) }));`,
    [name, args],
  );
  if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

/**
 * The window of `desktop` (the test build) under WebDriver, signed in offline over a local store
 * that holds the document page and the database of `rows` rows, showing the document page.
 */
async function openSeededWindow(desktop, { rows, extraArgs }) {
  const home = makeHome();
  const driver = await startDriver(home.env);
  let session;
  try {
    session = await Session.create(driver.base, desktop, extraArgs);
    await session.cmd('POST', '/timeouts', { script: 600000 });
    await session.setRect({ width: 1200, height: 800 });
    await session.navigate('ombry://localhost/login');
    await waitFor(
      'the embedded page',
      async () => (await session.execute('return document.readyState')) === 'complete',
      60000,
    );
    await invoke(session, 'cache_user', { user: JSON.stringify(USER) });
    await invoke(session, 'cache_workspaces', { workspaces: JSON.stringify([WORKSPACE]) });
    await invoke(session, 'cache_pages', { pages: JSON.stringify(PAGES) });
    await invoke(session, 'cache_database', { database: JSON.stringify(DATABASE) });
    await invoke(session, 'cache_database_rows', { database_id: DATABASE_ID, rows: JSON.stringify(rowRecords(rows)) });
    await session.execute(`
      localStorage.setItem('qv_access_token', 'bench-token');
      localStorage.setItem('qv_refresh_token', 'bench-refresh');
      localStorage.setItem('qv_token_expires_at', String(Date.now() + 3_600_000));
      localStorage.setItem('qv_language', 'en');`);
    await session.navigate('ombry://localhost/app/page/bench-home');
    await waitFor(
      'the signed-in frame',
      () => session.execute(`return !!document.querySelector('[data-testid="account-row"]')`),
      60000,
    );
    await sleep(2000);
  } catch (error) {
    await session?.end().catch(() => {});
    await driver.stop();
    await home.removeWhenReleased();
    throw error;
  }
  return {
    driver,
    session,
    close: async () => {
      await session.end().catch(() => {});
      await driver.stop();
      await home.removeWhenReleased();
    },
  };
}

/** One window's figures: opens, the floor's, the scroll's frames and the memory open against closed. */
async function tableViewWindow(desktop, { scrollStep, extraArgs, rows, opens: openCount }) {
  const { driver, session, close } = await openSeededWindow(desktop, { rows, extraArgs });
  try {
    const closed = await settledMemory(driver.pid);

    const opens = [];
    let visible = 0;
    for (let i = 0; i < openCount; ++i) {
      const open = await run(session, OPEN_VIEW);
      opens.push(open.ms);
      await waitFor('the rows in the box', async () => (visible = await session.execute(VISIBLE_ROWS)) > 0);
      if (i < openCount - 1) await run(session, CLOSE_VIEW);
    }
    const scroll = await run(session, SCROLL, [scrollStep]);
    if (scroll.bottom && scroll.lastRow !== `bench-row-${rows - 1}`)
      throw new Error(`scrolled to the bottom but the last row shown is ${scroll.lastRow}`);
    const open = await settledMemory(driver.pid);
    // The floor after the memory figure: its reads of the whole cache would count as the view's.
    const floors = [];
    for (let i = 0; i < openCount; ++i)
      floors.push((await run(session, FLOOR, [visible, PROPERTIES.map((p) => p.id)])).ms);
    return {
      opens,
      floors,
      visible,
      scroll,
      closedMiB: closed.pss,
      openMiB: open.pss,
      anonOver: open.anon - closed.anon,
    };
  } finally {
    await close();
  }
}

/**
 * Runs the case in `desktop` (the test build) in `launches` windows one after the other and
 * reports through `report(name, shown, target, ok, detail)` the medians of their figures: each
 * window's longest frame and memory rest on one moment of a shared machine (another process's
 * burst, a collection of the script heap), which one window alone would judge. `extraArgs` go to
 * the program (its service address).
 */
export async function tableViewCase(
  desktop,
  report,
  { scrollStep = 330, extraArgs = [], rows = ROWS, opens = OPENS, launches = 3 } = {},
) {
  const windows = [];
  for (let i = 0; i < launches; ++i)
    windows.push(await tableViewWindow(desktop, { scrollStep, extraArgs, rows, opens }));
  const each = (figure, digits = 0) => windows.map((w) => figure(w).toFixed(digits)).join('/');

  const firstRows = windows.map((w) => median(w.opens));
  const floorRows = windows.map((w) => median(w.floors));
  const ours = median(firstRows);
  const floor = median(floorRows);
  report(
    'table_first_rows',
    `${(ours / floor).toFixed(2)}x`,
    '2.0x',
    ours / floor <= 2,
    `${ours.toFixed(0)} vs ${floor.toFixed(0)} ms, medians of ${opens} opens in each of ${launches} windows; opens ${windows.map((w) => w.opens.map((ms) => ms.toFixed(0)).join('/')).join(', ')} ms, ${windows[0].visible} rows in sight`,
  );
  const longest = (w) => Math.max(...w.scroll.gaps);
  const allBottom = windows.every((w) => w.scroll.bottom);
  const gaps = windows.flatMap((w) => w.scroll.gaps).sort((a, b) => a - b);
  const stopped = windows.find((w) => !w.scroll.bottom)?.scroll;
  const reached = stopped ? `; stopped after 120 s at ${stopped.reached} of ${stopped.height} px` : '';
  report(
    'table_scroll_longest_frame',
    `${median(windows.map(longest)).toFixed(0)} ms`,
    '<=50 ms',
    allBottom && median(windows.map(longest)) <= 50,
    `median of ${launches} windows' longest (${each(longest)} ms); ${windows[0].scroll.gaps.length} frames each over ${rows} rows at ${scrollStep} px a frame, p50 ${median(gaps).toFixed(1)} ms, p95 ${gaps[Math.floor(gaps.length * 0.95)].toFixed(1)} ms; ${windows[0].scroll.rendered} rows in the document at the end${reached}`,
  );
  const over = median(windows.map((w) => w.openMiB - w.closedMiB));
  report(
    'table_memory_over_closed',
    `${over.toFixed(1)} MiB`,
    '<=100 MiB',
    over <= 100,
    `median of ${launches} windows (${each((w) => w.openMiB - w.closedMiB, 1)} MiB); MiB PSS open and scrolled vs before opening ${windows.map((w) => `${w.openMiB.toFixed(0)}/${w.closedMiB.toFixed(0)}`).join(', ')}; of it anonymous ${each((w) => w.anonOver, 1)} MiB`,
  );
}

// Back to the document page, its editor shown, the caret in the middle of it.
const OPEN_DOCUMENT = `
const done = arguments[arguments.length - 1];
history.pushState(null, '', '/app/page/bench-home');
dispatchEvent(new PopStateEvent('popstate'));
const began = performance.now();
const wait = () => {
  const root = document.querySelector('.ProseMirror[contenteditable="true"]');
  if (root && root.querySelectorAll('p').length > 100 && !document.querySelector('[data-testid="table-view"]')) {
    const paragraphs = root.querySelectorAll('p');
    root.focus();
    getSelection().collapse(paragraphs[paragraphs.length >> 1].firstChild, 0);
    return done(true);
  }
  if (performance.now() - began > 60000) return done({ error: 'the document page did not open: ' + document.body.innerText.slice(0, 200) });
  requestAnimationFrame(wait);
};
wait();`;

/**
 * The long session: `rounds` rounds of the document page typed into, the database page opened,
 * its table scrolled to the end, back; the tree's PSS after the last round against after the second.
 */
export async function longSessionCase(
  desktop,
  report,
  { rounds = 20, extraArgs = [], scrollStep = 990, rows = ROWS } = {},
) {
  const { driver, session, close } = await openSeededWindow(desktop, { rows, extraArgs });
  try {
    const after = [];
    for (let round = 1; round <= rounds; ++round) {
      const text = Array.from({ length: SESSION_KEYS }, (_, i) => (i % 6 === 5 ? ' ' : 'abcde'[i % 5])).join('');
      // The editor is built again once live collaboration has settled: type into the one shown then.
      for (let attempt = 1; ; ++attempt) {
        await run(session, OPEN_DOCUMENT);
        try {
          await session.type(await session.find('.ProseMirror[contenteditable="true"]'), text);
          break;
        } catch (error) {
          if (attempt === 5 || !/stale element/.test(String(error))) throw error;
          await sleep(1000);
        }
      }
      await run(session, OPEN_VIEW);
      const scroll = await run(session, SCROLL, [scrollStep]);
      if (!scroll.bottom)
        throw new Error(
          `round ${round}: the table did not scroll to its end (${scroll.reached} of ${scroll.height} px)`,
        );
      await run(session, CLOSE_VIEW);
      if (round === 2 || round === rounds) after[round] = await settledMemory(driver.pid);
    }
    const second = after[2];
    const last = after[rounds];
    report(
      'long_session_memory',
      `${(last.pss / second.pss).toFixed(2)}x`,
      '1.25x',
      last.pss / second.pss <= 1.25,
      `${last.pss.toFixed(1)} MiB PSS after round ${rounds} vs ${second.pss.toFixed(1)} after round 2, of it anonymous ${last.anon.toFixed(1)} vs ${second.anon.toFixed(1)}; each round ${SESSION_KEYS} keys typed, ${rows} rows scrolled`,
    );
  } finally {
    await close();
  }
}
