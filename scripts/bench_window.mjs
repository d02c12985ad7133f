// The window benchmarks: the program (its test build) next to a bare WebKitGTK window, on a display (scripts/bench-window
// provides Xvfb). Prints one line per target like scripts/bench, each case's as the case ends; a case
// that fails, hangs or is stopped prints one FAIL line with its reason instead, and the run goes on.
// Exits 1 on a miss.
// Usage: node scripts/bench_window.mjs <ombry-desktop-test> <ombry-bare-window>
// BENCH_SMOKE=1 runs every case once in a small form (one launch, a few presses) and judges no
// target: it shows that every case still runs, and fails on any step that does not.
// Both programs stamp each answered message on stderr ("answered <name> at <us>", monotonic clock,
// the same clock as process.hrtime), so round trips and start-up are timed to the microsecond.
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { closeSync, existsSync, openSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeHome, waitFor } from '../e2e/webdriver/webdriver.mjs';
import { openSignedInWindow, startWindowService } from '../e2e/webdriver/window_service.mjs';
import { joinAsCollaborator } from '../e2e/support/collaborator.mjs';
import { ServiceClient } from '../e2e/support/service.mjs';
import { longSessionCase, tableViewCase } from './bench_window_table.mjs';

const [desktop, bare] = process.argv.slice(2);
const SMOKE = process.env.BENCH_SMOKE === '1';
// The figures of a full run, and of the smoke run after them.
const size = (full, smoke) => (SMOKE ? smoke : full);
const LAUNCHES = size(Number(process.env.LAUNCHES ?? 5), 1);
const ROUND_TRIPS = size(1000, 100);
const ROUNDS = 10; // blocks of ROUND_TRIPS / ROUNDS round trips of each kind, in turns
const WARM_UP_ROUNDS = size(20, 2);
const WINDOW_LAUNCHES = size(Number(process.env.WINDOW_LAUNCHES ?? 3), 1);
const PAGES = size(20000, 2000);
const CACHE_RUNS = size(3, 1);
const IDLE_MS = size(Number(process.env.IDLE_MS ?? 5000), 1000);
const TYPING_PRESSES = size(Number(process.env.TYPING_PRESSES ?? 200), 5);
const SLASH_ROUNDS = size(20, 1);
const SLASH_GAP_MS = 150;
const TYPING_WARM_UP = size(20, 2);
const TYPING_GAP_MS = 120;
const TYPING_BLOCKS = 2000;
const USUAL_BLOCKS = 200; // the usual page, of the same mix
// Idle CPU: a few words typed, then this long without a key before the measure, and the measure.
const IDLE_QUIET_MS = size(10000, 1000);
const IDLE_MEASURE_MS = size(20000, 2000);
// When the idle page reads its outcome, after the last key: past the measure, whose start may
// come a little after the key that the page counts from.
const IDLE_OUTCOME_MS = IDLE_QUIET_MS + IDLE_MEASURE_MS + 1000;
const SESSION_ROUNDS = size(20, 2);
const IDLE_KEYS = 12; // "a few words"
// After the window is unfocused or minimised, before its measure: the change of state itself redraws.
const AWAY_SETTLE_MS = size(1000, 500);
// How long a window may take to show its page on a loaded machine.
const PAGE_OPEN_MS = 240000;

// TYPING_ONLY=1 runs the typing case alone, TABLE_ONLY=1 the table view case alone, STARTUP_ONLY=1
// start-up and idle memory alone, IDLE_ONLY=1 the idle CPU case alone, SESSION_ONLY=1 the long
// session alone.
const TYPING_ONLY = process.env.TYPING_ONLY === '1';
const TABLE_ONLY = process.env.TABLE_ONLY === '1';
const STARTUP_ONLY = process.env.STARTUP_ONLY === '1';
const IDLE_ONLY = process.env.IDLE_ONLY === '1';
const SESSION_ONLY = process.env.SESSION_ONLY === '1';

/** Rejects with `what` when `promise` has not settled within `ms`. */
function deadline(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${Math.round(ms / 1000)} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/**
 * The address every window of the bench reaches the service through: a listener of its own that
 * drops each connection, so the application starts offline from its local store whatever else
 * answers on the address it was built with (a service there would sign the seeded user out).
 * The web view takes it as its proxy; the native side (the reachability check and the sync
 * engine's probe, which go to the built address themselves) takes it from `http_proxy`.
 */
async function startNoService() {
  const sockets = new Set();
  const server = createServer((socket) => socket.destroy());
  server.on('connection', (socket) => sockets.add(socket));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    args: ['--web-proxy', url],
    env: { http_proxy: url, https_proxy: url, no_proxy: '127.0.0.1' },
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
const noService = await startNoService();
// Every program the bench starts (both windows, the WebDriver sessions of the table cases) takes
// its environment from here, so no figure depends on what listens on the machine's ports.
Object.assign(process.env, noService.env);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const nowUs = () => Number(process.hrtime.bigint() / 1000n);

/**
 * Starts `binary` with its stderr going to a file, and collects the "answered" stamps from it;
 * `first` resolves with the first one, `result` with the page script's outcome. A file, not a
 * pipe: every stamp written to a pipe wakes the reader, which slowed the program's round trips
 * by more than half.
 */
function spawnLogged(binary, args, home) {
  const path = join(home.root, `stderr-${process.hrtime.bigint()}.log`);
  const fd = openSync(path, 'w');
  const child = spawn(binary, args, { env: home.env, stdio: ['ignore', 'ignore', fd] });
  closeSync(fd);
  const stamps = [];
  let resolveFirst, resolveResult;
  const first = new Promise((resolve) => (resolveFirst = resolve));
  const result = new Promise((resolve) => (resolveResult = resolve));
  let read = 0;
  let rest = '';
  const poll = () => {
    const text = readFileSync(path, 'utf8');
    const lines = (rest + text.slice(read)).split('\n');
    read = text.length;
    rest = lines.pop();
    for (const line of lines) {
      const outcome = /^page script (result|failed): (.*)$/.exec(line);
      // A page script that reloads the page answers "reloading" first and runs again after the load.
      if (outcome && outcome[2] !== '"reloading"') resolveResult({ ok: outcome[1] === 'result', text: outcome[2] });
      const match = /^answered (\S+) at (\d+)$/.exec(line);
      if (!match) continue;
      stamps.push({ name: match[1], at: Number(match[2]) });
      if (stamps.length === 1) resolveFirst(stamps[0]);
    }
  };
  const timer = setInterval(poll, 20);
  let exitedEarly;
  const exited = new Promise((_, reject) => (exitedEarly = reject));
  exited.catch(() => {});
  child.once('exit', (code, signal) => {
    clearInterval(timer);
    poll();
    const tail = readFileSync(path, 'utf8')
      .split('\n')
      .filter((line) => line && !line.startsWith('answered '))
      .slice(-10)
      .join('\n');
    exitedEarly(new Error(`${binary} ended (${signal ?? code}); its log ends:\n${tail}`));
  });
  /** Resolves with the first stamp that `test` accepts; fails when the program ends or after `ms`. */
  const stamp = (test, ms, what) =>
    deadline(
      Promise.race([
        exited,
        new Promise((resolve) => {
          const check = setInterval(() => {
            const found = stamps.find((s) => test(s.name));
            if (!found) return;
            clearInterval(check);
            resolve(found);
          }, 50);
          exited.catch(() => clearInterval(check));
          setTimeout(() => clearInterval(check), ms).unref();
        }),
      ]),
      ms,
      what,
    );
  /** The page script's outcome; fails when the program ends first or after `ms`. */
  const outcome = (ms, what) => deadline(Promise.race([result, exited]), ms, what);
  return { child, log: { stamps, first, result, path, stamp, exited, outcome } };
}

/** The process and all its descendants (web, network and any other helper processes). */
function processTree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; ++i) {
    const taskDir = `/proc/${all[i]}/task`;
    let tasks = [];
    try {
      tasks = readdirSync(taskDir);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        all.push(...readFileSync(`${taskDir}/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
      } catch {
        // the task ended meanwhile
      }
    }
  }
  return [...new Set(all)];
}

function pssKiB(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return String(pid);
  }
}

async function stopTree(child) {
  const pids = processTree(child.pid).reverse();
  const exited = child.exitCode === null ? new Promise((resolve) => child.once('exit', resolve)) : null;
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await exited;
  await waitFor('the helper processes to end', () => pids.every((pid) => !existsSync(`/proc/${pid}`)), 10000);
}

/** One launch: time to the first answer, then the tree's PSS once idle. */
async function launch(binary, args, home) {
  const started = nowUs();
  const { child, log } = spawnLogged(binary, args, home);
  try {
    const first = await deadline(Promise.race([log.first, log.exited]), 60000, `${binary}'s first answer`);
    await sleep(IDLE_MS);
    const tree = processTree(child.pid).map((pid) => ({ pid, kib: pssKiB(pid), name: processName(pid) }));
    const pss = tree.reduce((sum, process) => sum + process.kib, 0);
    const parts = tree.map((process) => `${process.name} ${(process.kib / 1024).toFixed(0)}`).join(' + ');
    return { startupMs: (first.at - started) / 1000, pssMiB: pss / 1024, parts, first: first.name };
  } finally {
    await stopTree(child);
  }
}

/** Medians of start-up and memory over LAUNCHES launches of each, taken in turns after a warm-up each. */
async function startupAndMemory() {
  const homes = { desktop: makeHome(), bare: makeHome() };
  const runs = { desktop: [], bare: [] };
  try {
    await launch(desktop, ['--report-answers', ...noService.args], homes.desktop);
    await launch(bare, [], homes.bare);
    for (let i = 0; i < LAUNCHES; ++i) {
      runs.desktop.push(await launch(desktop, ['--report-answers', ...noService.args], homes.desktop));
      runs.bare.push(await launch(bare, [], homes.bare));
    }
  } finally {
    await homes.desktop.removeWhenReleased();
    await homes.bare.removeWhenReleased();
  }
  const figure = (list, key) => median(list.map((run) => run[key]));
  return {
    startup: [figure(runs.desktop, 'startupMs'), figure(runs.bare, 'startupMs')],
    memory: [figure(runs.desktop, 'pssMiB'), figure(runs.bare, 'pssMiB')],
    detail: `first answer: ${runs.desktop[0].first}; MiB PSS ${runs.desktop[0].parts} vs ${runs.bare[0].parts}`,
  };
}

/**
 * Intervals between answers of `name` that follow each other with no other answer between: one
 * full round trip each, page to handler and back. The last `count` of them.
 */
function roundTrips(stamps, name, count) {
  const trips = [];
  for (let i = 1; i < stamps.length; ++i) {
    if (stamps[i].name === name && stamps[i - 1].name === name) trips.push((stamps[i].at - stamps[i - 1].at) / 1000);
  }
  if (trips.length < count) throw new Error(`expected ${count} round trips of ${name}, got ${trips.length}`);
  return trips.slice(-count);
}

async function bareRoundTrip() {
  const home = makeHome();
  try {
    const { child, log } = spawnLogged(bare, ['--round-trips', String(ROUND_TRIPS + 1)], home);
    const code = await new Promise((resolve) => child.once('exit', resolve));
    if (code !== 0) throw new Error(`ombry-bare-window exited with ${code}`);
    return median(roundTrips(log.stamps, 'ping', ROUND_TRIPS));
  } finally {
    await home.removeWhenReleased();
  }
}

// Run in the page by --page-script (not through WebDriver: a view under automation answers every
// message more slowly). The pages argument is built before the frames are watched; the gap counts
// from a frame before the call to the first frame after its answer.
const windowScript = `
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
while (!window.__ombry || !document.querySelector('#root > :not(#app-skeleton)')) await sleep(50);
await sleep(3000);  // the first screen's own commands and first paints settle
// The floor in the same window: a handler that answers at once, reached from this world directly.
// Blocks of the two take turns, so that the page's and the machine's drift fall on both alike.
const echo = window.webkit.messageHandlers.ombry_echo;
const greet = () => window.__ombry.invoke('greet', { name: 'bench' });
const ping = () => echo.postMessage('ping');
for (let round = 0; round < ${WARM_UP_ROUNDS + ROUNDS}; ++round) {
  for (const call of [greet, ping]) for (let i = 0; i <= ${ROUND_TRIPS / ROUNDS}; ++i) await call();
}
const gaps = [];
for (let run = 0; run < ${CACHE_RUNS}; ++run) {
  const pages = [];
  for (let i = 0; i < ${PAGES}; ++i) {
    pages.push({ id: 'bench-page-' + i, workspace_id: 'bench-ws', parent_id: i % 10 ? 'bench-page-0' : null,
      title: 'Page title number ' + i, icon: '📄', cover_image: '', position: i, page_type: 'document',
      page_width: 'lg', created_by: 'user-1', created_at: '2026-01-01T00:00:00Z', updated_at: '2026-01-02T00:00:00Z',
      locked_by: null });
  }
  const args = { pages: JSON.stringify(pages) };
  for (let i = 0; i < 5; ++i) await frame();
  let last = await frame(), longest = 0, frames = 0, running = true;
  const tick = (at) => {
    longest = Math.max(longest, at - last);
    last = at;
    ++frames;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const start = performance.now();
  await window.__ombry.invoke('cache_pages', args);
  const elapsed = performance.now() - start;
  await frame();
  await frame();
  running = false;
  gaps.push({ longest, frames, elapsed });
  await sleep(500);
}
return gaps;`;

async function desktopWindow() {
  const home = makeHome();
  const script = join(home.root, 'window-bench.js');
  writeFileSync(script, windowScript);
  const { child, log } = spawnLogged(desktop, ['--report-answers', ...noService.args, '--page-script', script], home);
  try {
    const result = await log.outcome(300000, 'the round trips and cache_pages page script');
    if (!result.ok) throw new Error(`page script: ${result.text}`);
    const roundTrip = median(roundTrips(log.stamps, 'greet', ROUND_TRIPS));
    const echoTrip = median(roundTrips(log.stamps, 'echo', ROUND_TRIPS));
    return { roundTrip, echoTrip, gaps: JSON.parse(result.text) };
  } finally {
    await stopTree(child);
    await home.removeWhenReleased();
  }
}

// Typing: key presses sent to the window by the X server (xdotool), each timed in the page from
// keydown to the frame after the DOM changed (requestAnimationFrame, then a task). The same
// measure runs on the editor of a 2,000-block page in the program and on a bare contenteditable
// of 2,000 paragraphs in the bare window. `post(text)` tells the bench it is ready.
const typingMeasure = `
const measure = async (root, post) => {
  const samples = [];
  let pressedAt = null;
  let keys = 0;
  document.addEventListener('keydown', () => { pressedAt = performance.now(); ++keys; }, true);
  // Besides the whole time, where it goes: to the DOM change (the editor's own work), then to
  // the frame's start, then to the task after it (the frame itself).
  const parts = [];
  new MutationObserver(() => {
    if (pressedAt === null) return;
    const start = pressedAt;
    const changed = performance.now();
    pressedAt = null;
    requestAnimationFrame(() => {
      const frame = performance.now();
      setTimeout(() => {
        const end = performance.now();
        samples.push(end - start);
        parts.push([changed - start, frame - changed, end - frame]);
      }, 0);
    });
  }).observe(root, { subtree: true, characterData: true, childList: true });
  window.__typingParts = parts;
  const paragraphs = root.querySelectorAll('p');
  const target = paragraphs[paragraphs.length >> 1];
  root.focus();
  const range = document.createRange();
  range.setStart(target.firstChild ?? target, 0);
  range.collapse(true);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  await new Promise((resolve) => setTimeout(resolve, 500));
  post();
  const started = Date.now();
  while (samples.length < ${TYPING_WARM_UP + TYPING_PRESSES}) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    if (samples.length === 0 && Date.now() - started > 120000) {
      throw new Error('no typing measured: ' + keys + ' key presses seen, focus on ' + (document.activeElement?.tagName ?? 'nothing') + '.' + (document.activeElement?.className ?? ''));
    }
  }
  const kept = parts.slice(${TYPING_WARM_UP});
  const mid = (i) => kept.map((p) => p[i]).sort((a, b) => a - b)[kept.length >> 1];
  window.__typingSplit = [mid(0), mid(1), mid(2)];
  return samples.slice(${TYPING_WARM_UP});
};`;

// The "/" menu on the same page, after the typing: for each key ("/" opens it, "h" and "2" filter
// it), the frames from keydown until the menu shows the key's outcome (1: in the key's own frame,
// the one that shows the typed character), and keydown to the task after that frame.
const slashMeasure = `
const measureSlash = async (post) => {
  const opens = [];
  const filters = [];
  const menu = () => {
    const list = document.querySelector('.slash-menu');
    const box = list?.closest('[data-tippy-root]');
    return list?.isConnected && box && getComputedStyle(box).visibility !== 'hidden' ? list : null;
  };
  document.addEventListener('keydown', (event) => {
    const into = event.key === '/' ? opens : event.key === 'h' || event.key === '2' ? filters : null;
    if (!into) return;
    const start = performance.now();
    const before = into === filters ? menu()?.textContent : null;
    let frames = 0;
    const check = () => {
      ++frames;
      const list = menu();
      const shown = list !== null && (into === opens || list.textContent !== before);
      if (!shown && frames < 30) return requestAnimationFrame(check);
      setTimeout(() => into.push({ ms: performance.now() - start, frames: shown ? frames : Infinity }), 0);
    };
    requestAnimationFrame(check);
  }, true);
  post();
  const started = Date.now();
  while (opens.length < ${SLASH_ROUNDS} || filters.length < ${2 * SLASH_ROUNDS}) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    if (Date.now() - started > 60000) throw new Error('slash menu: ' + opens.length + ' opens and ' + filters.length + ' filters seen');
  }
  return { opens, filters };
};`;

// Every block of the editor, repeated to `count` blocks. Images are data URLs and embeds point
// nowhere reachable, so nothing waits on the network.
const typingDocument = (count) => `
const text = (t, marks) => ({ type: 'text', text: t, ...(marks ? { marks } : {}) });
const para = (t) => ({ type: 'paragraph', content: [text(t)] });
const DOT = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const kinds = [
  (i) => ({ type: 'heading', attrs: { level: 2 }, content: [text('Section ' + i)] }),
  (i) => ({ type: 'paragraph', content: [text('Paragraph ' + i + ' with some words to make the line a realistic length for a note. '), text('bold', [{ type: 'bold' }]), text(' and '), { type: 'dateMention', attrs: { date: '2026-12-16' } }] }),
  (i) => ({ type: 'bulletList', content: [{ type: 'listItem', content: [para('Item ' + i)] }] }),
  (i) => ({ type: 'taskList', content: [{ type: 'taskItem', attrs: { checked: i % 2 === 0 }, content: [para('Task ' + i)] }] }),
  (i) => ({ type: 'codeBlock', attrs: { language: 'javascript' }, content: [text('const answer = ' + i + ';')] }),
  (i) => ({ type: 'callout', attrs: { type: 'warning' }, content: [para('Callout ' + i)] }),
  (i) => ({ type: 'toggle', attrs: { summary: 'Toggle ' + i }, content: [para('Inside toggle ' + i)] }),
  (i) => ({ type: 'columnLayout', content: [{ type: 'column', attrs: { width: 0.5 }, content: [para('Left ' + i)] }, { type: 'column', attrs: { width: 0.5 }, content: [para('Right ' + i)] }] }),
  (i) => ({ type: 'mathBlock', attrs: { formula: 'x^' + (i % 9) + ' + y = z' } }),
  (i) => ({ type: 'image', attrs: { src: DOT, alt: 'dot', width: '20%', alignment: 'center', caption: 'Figure ' + i } }),
  (i) => ({ type: 'fileAttachment', attrs: { fileId: 'f-' + i, filename: 'report-' + i + '.pdf', contentType: 'application/pdf', sizeBytes: 1536 * i, url: 'https://files.invalid/' + i } }),
  (i) => ({ type: 'table', content: [{ type: 'tableRow', content: [{ type: 'tableCell', content: [para('Cell ' + i)] }, { type: 'tableCell', content: [para('Cell')] }] }] }),
  (i) => ({ type: 'blockquote', content: [para('Quote ' + i)] }),
  () => ({ type: 'horizontalRule' }),
];
const rare = [
  () => ({ type: 'youtube', attrs: { src: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ' } }),
  () => ({ type: 'genericEmbed', attrs: { src: 'https://embed.invalid/board', title: 'Board', width: '60%' } }),
];
const blocks = [];
for (let i = 0; i < ${count}; ++i) {
  if (i % 250 === 125) blocks.push(rare[(i / 250) & 1](i));
  else blocks.push(i % 3 ? kinds[1](i) : kinds[(i / 3) % kinds.length](i));
}
const typingContent = { type: 'doc', content: blocks };`;

// In the program: the page is put into the local store with a signed-in user (the service is
// not reachable, so the application starts offline from the store, as on a train) and opened; the
// script then runs again on the page's load and measures. A second run anywhere but on the page
// (the user was signed out, the route failed) is a failure with what the window shows.
const openTypingPage = (blocks) => `
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
while (!window.__ombry) await sleep(50);
const PAGE = 'bench-typing-page';
if (!location.pathname.endsWith(PAGE)) {
  if (sessionStorage.getItem('bench-seeded')) {
    throw new Error('the page did not open: the window went to ' + location.pathname + ' showing ' + document.body.innerText.slice(0, 200));
  }
  sessionStorage.setItem('bench-seeded', '1');
  ${typingDocument(blocks)}
  const now = '2026-12-01T00:00:00+00:00';
  const user = { id: 'bench-user', email: 'bench@example.test', name: 'Bench', is_admin: false, created_at: now, updated_at: now };
  const workspace = { id: 'bench-ws', name: 'Bench', slug: 'bench', owner_id: user.id, role: 'owner', created_at: now, updated_at: now };
  const page = { id: PAGE, workspace_id: workspace.id, parent_id: null, title: 'Typing', icon: null, cover_image: null,
    content: typingContent, position: 0, page_type: 'document', page_width: 'lg', created_by: user.id, created_at: now,
    updated_at: now, locked_by: null, locked_at: null, locked_by_name: null };
  await window.__ombry.invoke('cache_user', { user: JSON.stringify(user) });
  await window.__ombry.invoke('cache_workspaces', { workspaces: JSON.stringify([workspace]) });
  await window.__ombry.invoke('cache_pages', { pages: JSON.stringify([page]) });
  localStorage.setItem('qv_access_token', 'bench-token');
  localStorage.setItem('qv_refresh_token', 'bench-refresh');
  localStorage.setItem('qv_token_expires_at', String(Date.now() + 24 * 3600 * 1000));
  setTimeout(() => location.assign('/app/page/' + PAGE), 100);
  return 'reloading';
}
let root = null;
const opening = Date.now();
const shown = () => (root = document.querySelector('.ProseMirror[contenteditable="true"]')) && root.childElementCount >= ${blocks};
while (!shown() && Date.now() - opening < ${PAGE_OPEN_MS - 10000}) await sleep(50);
if (!shown()) {
  throw new Error('the page did not open in ' + (Date.now() - opening) + ' ms at ' + location.pathname + ' (editor ' + (root ? root.childElementCount + ' blocks' : 'not shown') + '): ' + document.body.innerText.slice(0, 200));
}
await sleep(4000);  // collaboration settles (2 s without a service), first paints and lazy chunks
// The editor is built again once live collaboration starts, later on a loaded machine: measure
// the one that has stayed in place for 3 s.
for (let since = Date.now(), seen = null; ; await sleep(250)) {
  const now = document.querySelector('.ProseMirror[contenteditable="true"]');
  if (now !== seen) [seen, since] = [now, Date.now()];
  if (seen && Date.now() - since >= 3000) break;
  if (Date.now() - opening > ${PAGE_OPEN_MS - 10000}) throw new Error('the editor did not stay in place: ' + document.body.innerText.slice(0, 200));
}
root = document.querySelector('.ProseMirror[contenteditable="true"]');`;

const typingWindowScript = (blocks, slash) => `
${typingMeasure}
${slashMeasure}
${openTypingPage(blocks)}
// The page as it stands, for a bare contenteditable of the same content: the editor's element in
// its ancestors (shallow copies), the style rules and the root's classes.
let outer = root.cloneNode(true);
for (const frame of outer.querySelectorAll('iframe')) frame.src = 'about:blank';
for (let up = root.parentElement; up && up !== document.body; up = up.parentElement) {
  const shell = up.cloneNode(false);
  shell.append(outer);
  outer = shell;
}
const snapshot = {
  markup: outer.outerHTML,
  css: [...document.styleSheets].map((sheet) => [...sheet.cssRules].map((rule) => rule.cssText).join(String.fromCharCode(10))).join(String.fromCharCode(10)),
  htmlClass: document.documentElement.className,
  bodyClass: document.body.className,
};
const samples = await measure(root, () => window.__ombry.invoke('greet', { name: 'typing' }));
const slash = ${slash} ? await measureSlash(() => window.__ombry.invoke('greet', { name: 'slash' })) : { opens: [], filters: [] };
return { samples, split: window.__typingSplit, slash, snapshot };`;

// Idle: the page with its avatars shown; ready once they are, then the keys come; the outcome, read
// once the measure is over (reading it within would count this script's own work), says whether the
// ring is still drawn and how many animations still run.
// Then the window away: a looping decoration is put on (the badge's pulse while a sync runs), the
// page says "greet" and the bench unfocuses the window; the page reads what still runs after that
// measure and says "greet" again, and the bench minimises the window for the last measure. The engine's own reports would end the
// pulse at its next cycle, so each one is answered with "syncing" again, in the same task (one
// render, nothing drawn).
const idleWindowScript = `
${openTypingPage(USUAL_BLOCKS)}
for (let i = 0; i < 200 && !document.querySelector('[data-testid="collaborator-avatar"]'); ++i) await sleep(50);
const avatars = document.querySelectorAll('[data-testid="collaborator-avatar"]').length;
if (avatars === 0) throw new Error('no presence avatar shown on the open page');
const paragraphs = root.querySelectorAll('p');
root.focus();
getSelection().collapse(paragraphs[paragraphs.length >> 1], 0);
let keys = 0;
const typed = new Promise((resolve) => document.addEventListener('keydown', () => ++keys === ${IDLE_KEYS} && resolve(), true));
window.__ombry.invoke('greet', { name: 'idle' });
await typed;
await sleep(${IDLE_OUTCOME_MS});
const running = () => document.getAnimations().filter((a) => a.playState === 'running').map((a) => a.animationName ?? a.constructor.name);
const idle = { avatars, typed: root.isConnected && root.textContent.includes('hello'),
  titles: [...document.querySelectorAll('[data-testid="collaborator-avatar"]')].map((a) => a.title),
  ring: !!document.querySelector('[data-testid="collaborator-ring"]'),
  running: running() };
const syncing = { status: 'syncing', pending: 1 };
window.__ombry.listen('sync-status', (payload) => payload.status !== 'syncing' && window.__ombry.emit('sync-status', syncing));
window.__ombry.emit('sync-status', syncing);
await sleep(500);
const away = { focused: running() };
const blurred = new Promise((resolve) => window.addEventListener('blur', resolve, { once: true }));
window.__ombry.invoke('greet', { name: 'away' });
await blurred;
await sleep(${AWAY_SETTLE_MS + IDLE_MEASURE_MS + 500});
away.unfocused = running();
away.focus = document.hasFocus();
window.__ombry.invoke('greet', { name: 'unfocused' });
await new Promise((resolve) => {
  const hidden = () => document.visibilityState === 'hidden' && resolve();
  document.addEventListener('visibilitychange', hidden);
  hidden();
});
await sleep(${AWAY_SETTLE_MS + IDLE_MEASURE_MS + 500});
away.minimised = running();
away.visibility = document.visibilityState;
away.attribute = document.documentElement.hasAttribute('data-window-away');
return { ...idle, away };`;

// The bare window's side of the typing: ready, then the samples, through its message handler.
const bareReport = `
const handler = window.webkit.messageHandlers.bare;
measure(root, () => handler.postMessage('ready')).then((samples) => handler.postMessage('samples=' + samples.map((s) => s.toFixed(2)).join(',')));`;

// The same, holding the program's page as it was before the typing, without the editor.
const sameContentBareScript = (snapshot) => `
${typingMeasure}
const snapshot = ${JSON.stringify(snapshot)};
const style = document.createElement('style');
style.textContent = snapshot.css;
document.head.append(style);
document.documentElement.className = snapshot.htmlClass;
document.body.className = snapshot.bodyClass;
document.body.insertAdjacentHTML('beforeend', snapshot.markup);
const root = document.querySelector('.ProseMirror');
${bareReport}`;

// In the bare window (its isolated world, which sees the same DOM): a bare contenteditable of
// `count` plain paragraphs; `typed` measures typing into it, else it only stands there.
const plainParagraphs = (count) => `
const root = document.createElement('div');
root.contentEditable = 'true';
root.style.cssText = 'padding: 1rem 4rem; line-height: 1.65; font-family: sans-serif';
for (let i = 0; i < ${count}; ++i) {
  const p = document.createElement('p');
  p.textContent = 'Paragraph ' + i + ' with some words to make the line a realistic length for a note.';
  root.append(p);
}
document.body.append(root);`;
const typingBareScript = `
${typingMeasure}
${plainParagraphs(TYPING_BLOCKS)}
${bareReport}`;
const staticBareScript = `
${plainParagraphs(USUAL_BLOCKS)}
window.webkit.messageHandlers.bare.postMessage('ready');`;

/** The program's top-level window: its largest visible one. */
function programWindow(pid) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' })
    .split('\n')
    .filter(Boolean);
  const area = (id) => {
    const shell = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
    return Number(/WIDTH=(\d+)/.exec(shell)?.[1] ?? 0) * Number(/HEIGHT=(\d+)/.exec(shell)?.[1] ?? 0);
  };
  const window = ids.map((id) => ({ id, area: area(id) })).sort((a, b) => b.area - a.area)[0];
  if (!window) throw new Error('no visible window to type into');
  return window.id;
}

/** Waits for `ready`, focuses the program's window and types `keys` (the typing keys by default), one every `gap` ms. */
async function pressKeys(pid, ready, keys = typingKeys(), gap = TYPING_GAP_MS) {
  await ready;
  const window = programWindow(pid);
  execFileSync('xdotool', ['windowfocus', '--sync', window]);
  execFileSync('xdotool', ['key', '--delay', String(gap), ...keys]);
}

const typingKeys = () => Array.from({ length: TYPING_WARM_UP + TYPING_PRESSES + 10 }, (_, i) => (i % 2 ? 'x' : 'y'));
// Each round: a new line, "/h2", then Escape, which leaves the text in place.
const slashKeys = () => Array.from({ length: SLASH_ROUNDS }, () => ['Return', 'slash', 'h', '2', 'Escape']).flat();

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

// Generous, for a loaded machine; each wait names what it waited for.
const typingMs = (presses, gap) => presses * (gap + 200) + 150000;

/** The program on a page of `blocks` blocks: typing, then (with `slash`) the "/" menu. */
async function typingInProgram(blocks, slash) {
  const home = makeHome();
  const script = join(home.root, 'typing-bench.js');
  writeFileSync(script, typingWindowScript(blocks, slash));
  const { child, log } = spawnLogged(desktop, ['--report-answers', ...noService.args, '--page-script', script], home);
  try {
    // The page says "greet" when it is ready for the typing, and again for the "/" menu; a page
    // script that fails ends every wait.
    const greeted = (count, ms, what) =>
      Promise.race([
        log.stamp(() => log.stamps.filter((s) => s.name === 'greet').length >= count, ms, what),
        log.result.then((r) => {
          if (!r.ok) throw new Error(`typing page script: ${r.text}`);
        }),
      ]);
    await greeted(1, PAGE_OPEN_MS, `the ${blocks}-block page to open for typing`);
    await pressKeys(child.pid, null);
    if (slash) {
      await greeted(2, typingMs(TYPING_PRESSES, TYPING_GAP_MS), 'the typing to be measured');
      await pressKeys(child.pid, null, slashKeys(), SLASH_GAP_MS);
    }
    const result = await log.outcome(typingMs(5 * SLASH_ROUNDS + TYPING_PRESSES, SLASH_GAP_MS), 'the typing result');
    if (!result.ok) throw new Error(`typing page script: ${result.text}`);
    return JSON.parse(result.text); // { samples, split, slash, snapshot }
  } finally {
    await stopTree(child);
    await home.removeWhenReleased();
  }
}

async function typingInBareWindow(source = typingBareScript) {
  const home = makeHome();
  const script = join(home.root, 'typing-bare.js');
  writeFileSync(script, source);
  const { child, log } = spawnLogged(bare, ['--typing-script', script], home);
  try {
    await pressKeys(
      child.pid,
      log.stamp((name) => name === 'ready', PAGE_OPEN_MS, 'the bare window to be ready'),
    );
    const done = await log.stamp(
      (name) => name.startsWith('samples='),
      typingMs(TYPING_PRESSES, TYPING_GAP_MS),
      "the bare window's typing samples",
    );
    return done.name.slice('samples='.length).split(',').map(Number);
  } finally {
    await stopTree(child);
    await home.removeWhenReleased();
  }
}

/** Program and bare windows in turns; all presses of each. */
async function typingLatency() {
  const runs = { ours: [], floor: [], sameContent: [], usual: [], usualSameContent: [] };
  const splits = [];
  const opens = [];
  const filters = [];
  for (let i = 0; i < WINDOW_LAUNCHES; ++i) {
    runs.floor.push(...(await typingInBareWindow()));
    const run = await typingInProgram(TYPING_BLOCKS, true);
    runs.ours.push(...run.samples);
    splits.push(run.split);
    opens.push(...run.slash.opens);
    filters.push(...run.slash.filters);
    runs.sameContent.push(...(await typingInBareWindow(sameContentBareScript(run.snapshot))));
    const usual = await typingInProgram(USUAL_BLOCKS, false);
    runs.usual.push(...usual.samples);
    runs.usualSameContent.push(...(await typingInBareWindow(sameContentBareScript(usual.snapshot))));
  }
  return { ...runs, splits, slash: { opens, filters } };
}

/** CPU time (user + system) of the process tree so far, in seconds. */
function treeCpuSeconds(pid) {
  const ticks = processTree(pid).reduce((sum, id) => {
    try {
      const fields = readFileSync(`/proc/${id}/stat`, 'utf8').split(') ')[1].split(' ');
      return sum + Number(fields[11]) + Number(fields[12]);
    } catch {
      return sum; // ended meanwhile
    }
  }, 0);
  return ticks / CLOCK_TICKS;
}
const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

/** Share of one core over IDLE_MEASURE_MS, after `quiet` ms of nothing, from `since`. */
async function idleShare(pid, since, quiet = IDLE_QUIET_MS) {
  await since;
  await sleep(quiet);
  const before = treeCpuSeconds(pid);
  const start = nowUs();
  await sleep(IDLE_MEASURE_MS);
  return (treeCpuSeconds(pid) - before) / ((nowUs() - start) / 1e6);
}

/** The program with a page and its avatars open, a few words typed, then left alone; then away. */
async function idleInProgram() {
  const home = makeHome();
  const script = join(home.root, 'idle-bench.js');
  writeFileSync(script, idleWindowScript);
  const { child, log } = spawnLogged(desktop, ['--report-answers', ...noService.args, '--page-script', script], home);
  const greeted = (count, ms, what) =>
    Promise.race([
      log.stamp(() => log.stamps.filter((s) => s.name === 'greet').length >= count, ms, what),
      log.result.then((r) => {
        throw new Error(`idle page script: ${r.text}`);
      }),
    ]);
  let other = null;
  try {
    const ready = greeted(1, PAGE_OPEN_MS, 'the page with its avatars to open');
    const keys = ['h', 'e', 'l', 'l', 'o', 'space', 'w', 'o', 'r', 'l', 'd', 'space'];
    const typed = pressKeys(child.pid, ready, keys.slice(0, IDLE_KEYS));
    const share = await idleShare(child.pid, typed);
    await greeted(2, IDLE_OUTCOME_MS + 30000, 'the page to put its pulse on');
    const pulsing = await idleShare(child.pid, null, AWAY_SETTLE_MS);
    other = await otherWindow();
    execFileSync('xdotool', ['windowfocus', '--sync', other.id]);
    const unfocused = await idleShare(child.pid, null, AWAY_SETTLE_MS);
    // Not before the page has read the unfocused state: the window stays as it was until then.
    await greeted(3, AWAY_SETTLE_MS + IDLE_MEASURE_MS + 30000, 'the page to read the unfocused window');
    minimise(programWindow(child.pid));
    const minimised = await idleShare(child.pid, null, AWAY_SETTLE_MS);
    const result = await log.outcome(2 * (AWAY_SETTLE_MS + IDLE_MEASURE_MS) + 10000, "the idle page script's outcome");
    if (!result.ok) throw new Error(`idle page script: ${result.text}`);
    return { share, awayShare: { pulsing, unfocused, minimised }, ...JSON.parse(result.text) };
  } finally {
    other?.child.kill('SIGKILL');
    await stopTree(child);
    await home.removeWhenReleased();
  }
}

/**
 * The program signed in on a development service of its own (through the service proxy, so the
 * built address is not asked), the usual page open, and a second client on the page moving its
 * caret once a second, as a colleague typing there does: the window's share of a core while it
 * shows that, the collaborator's ring pulsing all the while.
 */
async function idleWithCollaborator() {
  const email = 'bench-presence@example.test';
  const password = 'Sturdy-Passw0rd-presence';
  const service = await startWindowService('bench-presence');
  let window = null;
  let peer = null;
  let acting;
  try {
    const client = new ServiceClient(service.url);
    await client.register(email, password);
    const [workspace] = await client.call('GET', '/api/v1/workspaces');
    const content = new Function(`${typingDocument(USUAL_BLOCKS)}\nreturn typingContent;`)();
    const page = await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Together', content });
    window = await openSignedInWindow(desktop, service, email, password);
    const { session } = window;
    await session.navigate(`ombry://localhost/app/page/${page.id}`);
    await waitFor(
      'the usual page in the signed-in window',
      () =>
        session.execute(
          `return (document.querySelector('.ProseMirror[contenteditable="true"]')?.childElementCount ?? 0) >= arguments[0]`,
          [USUAL_BLOCKS],
        ),
      PAGE_OPEN_MS,
    );
    peer = await joinAsCollaborator(service.url, page.id, client.token, { name: 'Bench Colleague', color: '#0ea5e9' });
    peer.act();
    acting = setInterval(() => peer.act(), 1000);
    const ringShown = () => session.execute(`return !!document.querySelector('[data-testid="collaborator-ring"]')`);
    await waitFor("the collaborator's ring", ringShown, 30000);
    // The collaborator goes on acting while the page's own opening work ends.
    const share = await idleShare(window.pid, null);
    const running = await session.execute(
      `return document.getAnimations().filter((a) => a.playState === 'running').map((a) => a.animationName ?? a.constructor.name)`,
    );
    return { share, ring: await ringShown(), running };
  } finally {
    clearInterval(acting);
    peer?.stop();
    await window?.session.end().catch(() => {});
    await window?.driver.stop();
    await window?.home.removeWhenReleased();
    await service.stop();
  }
}

/** A small window of its own on the same display, to take the focus from the program's. */
async function otherWindow() {
  const title = `bench-away-${process.pid}`;
  const child = spawn('xmessage', ['-title', title, '-geometry', '200x60+0+0', 'away'], { stdio: 'ignore' });
  const found = () => execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' }).trim();
  let id = '';
  await waitFor(
    'the window that takes the focus',
    () => {
      try {
        id = found().split('\n')[0];
      } catch {
        id = ''; // not mapped yet: xdotool finds nothing and fails
      }
      return id !== '';
    },
    10000,
  );
  return { child, id };
}

/**
 * Minimises as a window manager does. Without one (Xvfb) nobody answers the request, so the window
 * is unmapped the way a manager iconifies it, which the toolkit takes as minimised.
 */
function minimise(id) {
  const root = execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' });
  if (/window id/.test(root)) execFileSync('xdotool', ['windowminimize', '--sync', id]);
  else execFileSync('xdotool', ['windowunmap', '--sync', id]);
}

async function idleInBareWindow() {
  const home = makeHome();
  const script = join(home.root, 'static-bare.js');
  writeFileSync(script, staticBareScript);
  const { child, log } = spawnLogged(bare, ['--typing-script', script], home);
  try {
    return await idleShare(
      child.pid,
      log.stamp((name) => name === 'ready', PAGE_OPEN_MS, "the bare window's page"),
    );
  } finally {
    await stopTree(child);
    await home.removeWhenReleased();
  }
}

async function idleCase() {
  const ours = await idleInProgram();
  const floor = await idleInBareWindow();
  const together = await idleWithCollaborator();
  const detail = `${ours.avatars} avatar(s) (${ours.titles.join(', ')}), the words ${ours.typed ? 'typed' : 'not in the page'}, ring ${ours.ring ? 'still drawn' : 'not drawn'} and ${ours.running.length} animation(s) running ${IDLE_OUTCOME_MS / 1000} s after the last key${ours.running.length ? ` (${ours.running.join(', ')})` : ''}`;
  report(
    'idle_cpu',
    `${(ours.share * 100).toFixed(2)} %`,
    '<=2 %',
    ours.share <= 0.02 && !ours.ring && ours.running.length === 0,
    `of one core over ${IDLE_MEASURE_MS / 1000} s after ${IDLE_QUIET_MS / 1000} s without a key; ${detail}`,
  );
  // A floor of almost nothing is noise: the ratio counts from a hundredth of a per cent.
  const floorShare = Math.max(floor, 0.0001);
  ratioLine(
    'idle_cpu_over_bare',
    [ours.share * 100, floorShare * 100],
    1.5,
    '% of a core',
    2,
    '; the bare window showing a static page',
  );
  // Away: no loop may run, the badge's pulse included; a pulse that never ran would show nothing.
  const { away } = ours;
  const pct = (share) => `${(share * 100).toFixed(2)} %`;
  report(
    'idle_away_animations',
    `${away.unfocused.length} / ${away.minimised.length}`,
    '0 / 0',
    away.focused.length > 0 && away.unfocused.length === 0 && away.minimised.length === 0,
    `animations running ${(AWAY_SETTLE_MS + IDLE_MEASURE_MS) / 1000} s after the window was unfocused / minimised` +
      `; with the badge's syncing pulse on, ${away.focused.length} running while focused` +
      `; focus ${away.focus}, visibility ${away.visibility}, marked away ${away.attribute}`,
  );
  line(
    'idle_cpu_away',
    `${pct(ours.awayShare.unfocused)} / ${pct(ours.awayShare.minimised)}`,
    '-',
    'info',
    `of one core over ${IDLE_MEASURE_MS / 1000} s unfocused / minimised, the pulse on; focused with the pulse ${pct(ours.awayShare.pulsing)}`,
  );
  line(
    'idle_cpu_collaborator',
    pct(together.share),
    '-',
    'info',
    `of one core over ${IDLE_MEASURE_MS / 1000} s after ${IDLE_QUIET_MS / 1000} s, signed in on a service, the usual page open, a second client moving its caret there once a second; ring ${together.ring ? 'drawn' : 'not drawn'}, ${together.running.length} animation(s) running${together.running.length ? ` (${together.running.join(', ')})` : ''}`,
  );
}

// Each case's lines are printed as soon as the case ends, so that a run stopped from outside
// still shows every case it finished.
let failed = false;
let caseFailed = false;
const line = (name, shown, target, verdict, detail) =>
  console.log(`${name.padEnd(30)} ${shown.padStart(9)}  target ${target.padEnd(8)} ${verdict}   (${detail})`);
const report = (name, shown, target, ok, detail) => {
  failed ||= !ok && !SMOKE;
  line(name, shown, target, SMOKE ? 'smoke' : ok ? 'pass' : 'FAIL', detail);
};
const ratioLine = (name, [ours, floor], target, unit, digits, extra = '') => {
  const ratio = ours / floor;
  report(
    name,
    `${ratio.toFixed(2)}x`,
    `${target.toFixed(1)}x`,
    ratio <= target,
    `${ours.toFixed(digits)} vs ${floor.toFixed(digits)} ${unit}${extra}`,
  );
};

const startupCase = async () => {
  const launches = await startupAndMemory();
  ratioLine('startup_time', launches.startup, 1.2, 'ms', 0);
  ratioLine('idle_memory', launches.memory, 1.3, 'MiB PSS', 1);
  return `# ${launches.detail}; medians of ${LAUNCHES} launches each`;
};
const sessionCase = () =>
  longSessionCase(desktop, report, { rounds: SESSION_ROUNDS, extraArgs: noService.args, rows: size(5000, 500) });
const tableCase = () =>
  tableViewCase(desktop, report, {
    extraArgs: noService.args,
    rows: size(5000, 500),
    opens: size(3, 1),
    launches: WINDOW_LAUNCHES,
  });

async function typingCase() {
  const typing = await typingLatency();
  const split = (i) => median(typing.splits.map((parts) => parts[i])).toFixed(1);
  const typingDetail = `; ${typing.ours.length} presses, ${TYPING_BLOCKS} blocks; in the program ${split(0)} ms to the DOM change, ${split(1)} to the frame, ${split(2)} the frame`;
  // What our code adds: the editor against a bare contenteditable holding the same elements and styles.
  ratioLine(
    'typing_median',
    [quantile(typing.ours, 0.5), quantile(typing.sameContent, 0.5)],
    1.3,
    'ms',
    1,
    `${typingDetail}; against the same content in a bare contenteditable`,
  );
  ratioLine('typing_p90', [quantile(typing.ours, 0.9), quantile(typing.sameContent, 0.9)], 1.4, 'ms', 1, typingDetail);
  ratioLine(
    'typing_usual_page_median',
    [quantile(typing.usual, 0.5), quantile(typing.usualSameContent, 0.5)],
    1.2,
    'ms',
    1,
    `; ${typing.usual.length} presses, ${USUAL_BLOCKS} blocks of the same mix, against its content in a bare contenteditable`,
  );
  // Not a target: against 2,000 bare paragraphs, which cost the engine far less per key than the
  // page's own content.
  const versus = (a, b, q) =>
    `${quantile(a, q).toFixed(1)} vs ${quantile(b, q).toFixed(1)} ms (${(quantile(a, q) / quantile(b, q)).toFixed(2)}x)`;
  const plainNote =
    `# typing against a bare contenteditable of ${TYPING_BLOCKS} plain paragraphs: median ${versus(typing.ours, typing.floor, 0.5)}, p90 ${versus(typing.ours, typing.floor, 0.9)}` +
    `; the page's own content in a bare contenteditable against them: median ${versus(typing.sameContent, typing.floor, 0.5)}, p90 ${versus(typing.sameContent, typing.floor, 0.9)}`;
  // The "/" menu against a plain key on the same page, keydown to the paint that shows each; JSON has
  // no Infinity, so a menu never shown comes back as null.
  const plainKey = quantile(typing.ours, 0.5);
  for (const [name, presses, target] of [
    ['slash_menu_open', typing.slash.opens, 1.5],
    ['slash_menu_filter', typing.slash.filters, 1.2],
  ]) {
    const frames = presses.map((press) => press.frames ?? Infinity);
    const missed = frames.filter((count) => count === Infinity).length;
    const late = frames.filter((count) => count > 1).length;
    report(
      name,
      `${(
        quantile(
          presses.map((press) => press.ms),
          0.5,
        ) / plainKey
      ).toFixed(2)}x`,
      `${target.toFixed(1)}x`,
      missed === 0 &&
        quantile(
          presses.map((press) => press.ms),
          0.5,
        ) /
          plainKey <=
          target,
      `${quantile(
        presses.map((press) => press.ms),
        0.5,
      ).toFixed(
        1,
      )} vs ${plainKey.toFixed(1)} ms for a plain key, medians; ${presses.length} presses, ${late} shown after the key's own frame, ${missed} never`,
    );
  }
  return plainNote;
}

async function roundTripCase() {
  // Bare and program runs in turns: the machine's load drifts.
  const bareTrips = [];
  const desktopTrips = [];
  const echoTrips = [];
  const gaps = [];
  for (let i = 0; i < WINDOW_LAUNCHES; ++i) {
    bareTrips.push(await bareRoundTrip());
    const run = await desktopWindow();
    desktopTrips.push(run.roundTrip);
    echoTrips.push(run.echoTrip);
    gaps.push(...run.gaps);
  }
  ratioLine(
    'bridge_round_trip',
    [median(desktopTrips), median(echoTrips)],
    1.5,
    'ms',
    3,
    `; in a bare window ${median(bareTrips).toFixed(3)} ms`,
  );
  const byGap = [...gaps].sort((a, b) => a.longest - b.longest);
  const typical = byGap[byGap.length >> 1];
  report(
    'frame_gap_during_cache_pages',
    `${typical.longest.toFixed(0)} ms`,
    '<100 ms',
    typical.longest < 100,
    `median of ${gaps.length} runs, worst ${byGap.at(-1).longest.toFixed(0)} ms; cache_pages ${typical.elapsed.toFixed(0)} ms`,
  );
}

// The cases of a full run, in order; a case's switch runs it alone. A case's bound is generous for
// a loaded machine: a case that passes it has hung, and is reported so while the run goes on.
const CASES = [
  { name: 'typing', only: TYPING_ONLY, run: typingCase, minutes: 60 },
  { name: 'round_trips', run: roundTripCase, minutes: 20 },
  { name: 'startup', only: STARTUP_ONLY, run: startupCase, minutes: 20 },
  { name: 'idle', only: IDLE_ONLY, run: idleCase, minutes: 15 },
  { name: 'table', only: TABLE_ONLY, run: tableCase, minutes: 30 },
  { name: 'session', only: SESSION_ONLY, run: sessionCase, minutes: 45 },
];

/** Ends every window, driver and helper this run started and left running. */
function endDescendants() {
  for (const pid of processTree(process.pid).slice(1).reverse()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

// The case running now, for a run stopped from outside: it says which, and leaves no window behind.
let running = null;
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    const since = running ? Math.round((Date.now() - running.since) / 1000) : 0;
    if (running) line(`${running.name}_case`, 'no figure', '-', 'FAIL', `stopped by ${signal} after ${since} s`);
    endDescendants();
    process.exit(1);
  });
}

async function main() {
  const chosen = CASES.some((c) => c.only) ? CASES.filter((c) => c.only) : CASES;
  const notes = [];
  for (const c of chosen) {
    running = { name: c.name, since: Date.now() };
    try {
      const note = await deadline(c.run(), c.minutes * 60000, `the ${c.name} case`);
      if (note) notes.push(note);
    } catch (error) {
      // A case that fails says why in one line and the run goes on with the next.
      caseFailed = true;
      line(
        `${c.name}_case`,
        'no figure',
        '-',
        'FAIL',
        String(error?.message ?? error)
          .split('\n')
          .join(' | '),
      );
      console.error(`bench-window: the ${c.name} case: ${error?.stack ?? error}`);
      // What a case that hung left open would weigh on the cases after it.
      endDescendants();
    }
    running = null;
  }
  for (const note of notes) console.log(note);
  await noService.stop();
  // A smoke run judges no target, but a case that could not run fails it.
  process.exit(failed || caseFailed ? 1 : 0);
}

main();
