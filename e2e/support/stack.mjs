// The stack of one browser test file: the development service with its test switch, an
// ombry-devhost in front of the real native commands, and headless Chromium on the devhost's page.
// Every data directory is fresh; everything listens on 127.0.0.1 only.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { waitFor } from './wait.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const outDir = join(repo, 'e2e', 'out');

// The address the embedded web application was built with (VITE_API_URL's default).
const BUILT_API_URL = process.env.OMBRY_BUILT_API_URL ?? 'http://localhost:8080';
const DEVHOST = process.env.OMBRY_DEVHOST ?? join(repo, 'build/desktop/native/tests/devhost/ombry-devhost');
const CHROMIUM = process.env.OMBRY_CHROMIUM ?? '/usr/bin/chromium';
// Short engine pauses so a whole cycle fits in a test.
const SYNC_PAUSE_MS = 300;
const START_TIMEOUT_MS = 30000;

const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** Starts `command` and resolves with the first stdout match of `ready`; keeps the output for errors. */
function startProcess(name, command, args, env, ready) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolveExit) => child.once('exit', (code, signal) => resolveExit({ code, signal })));
  const matched = new Promise((resolveMatch, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`${name} did not start within ${START_TIMEOUT_MS} ms:\n${output}`)),
      START_TIMEOUT_MS,
    );
    const onData = (chunk) => {
      output += chunk;
      const match = ready.exec(output);
      if (match) {
        clearTimeout(timer);
        resolveMatch(match);
      }
    };
    child.stdout.setEncoding('utf8').on('data', onData);
    child.stderr.setEncoding('utf8').on('data', (chunk) => (output += chunk));
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${name} ended (code ${code}, signal ${signal}) before it was ready:\n${output}`));
    });
  });
  return {
    matched,
    output: () => output,
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

/** The development service with the test switch on, on a free port, over a fresh data directory. */
export async function startDevservice(dataDir) {
  const main = join(repo, 'devservice/dist/src/main.js');
  if (!existsSync(main)) throw new Error(`the development service is not built (${main}); run scripts/setup`);
  const proc = startProcess(
    'devservice',
    process.execPath,
    [main],
    { PORT: '0', HOST: '127.0.0.1', DATA_DIR: dataDir, OMBRY_DEV_TEST: '1', LOG_REQUESTS: '' },
    /listening on http:\/\/localhost:(\d+)/,
  );
  const match = await proc.matched;
  return { url: `http://127.0.0.1:${match[1]}`, stop: proc.stop, output: proc.output };
}

/** ombry-devhost on a free port over a fresh data directory, its engine pointed at `apiUrl`. */
export async function startDevhost(dataDir, apiUrl) {
  if (!existsSync(DEVHOST))
    throw new Error(`ombry-devhost is not built (${DEVHOST}); run scripts/build or set OMBRY_DEVHOST`);
  const proc = startProcess(
    'ombry-devhost',
    DEVHOST,
    ['--data-dir', dataDir, '--port', '0', '--api-url', apiUrl, '--sync-pause-ms', String(SYNC_PAUSE_MS)],
    {},
    /listening on (http:\/\/127\.0\.0\.1:\d+)\//,
  );
  const match = await proc.matched;
  return { url: match[1], dataDir, stop: proc.stop, output: proc.output };
}

/**
 * Sends the page's requests for the address the application was built with to `target()` (the
 * test's service, or something standing in front of it).
 */
export function routeToService(context, target) {
  return context.route(`${BUILT_API_URL}/**`, (route) => {
    const url = new URL(route.request().url());
    route.continue({ url: target() + url.pathname + url.search });
  });
}

/**
 * A fresh headless Chromium profile of its own in `dir` (a second device, say). With `collabTarget`
 * (a service's base URL) the collaboration socket, which request routing does not see, reaches that
 * service through a host mapping of the address that the application was built with.
 */
export async function launchBrowser(dir, collabTarget) {
  const mapping = collabTarget
    ? [`--host-resolver-rules=MAP ${new URL(BUILT_API_URL).host} ${new URL(collabTarget).host}`]
    : [];
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_FLAGS, ...mapping],
    viewport: { width: 1280, height: 800 },
  });
  context.setDefaultTimeout(15000);
  return context;
}

/**
 * A second browser profile (own storage, own IndexedDB) on the same stack with its live connection,
 * closed with the stack: the same user on another machine.
 */
export async function openSecondBrowser(stack) {
  const dir = join(stack.root, `browser-${stack.extraContexts.length + 2}`);
  mkdirSync(dir, { recursive: true });
  const context = await launchBrowser(dir, stack.service.url);
  stack.extraContexts.push(context);
  await routeToService(context, () => stack.apiTarget ?? stack.service.url);
  return { devhost: stack.devhost, context, page: context.pages()[0] ?? (await context.newPage()) };
}

/**
 * The whole stack for one test file. The page reaches the service under the address it was built
 * with; the browser context sends those requests to the service started here, or to
 * `stack.apiTarget` while a test sets one.
 */
export async function startStack() {
  const root = mkdtempSync(join(tmpdir(), 'ombry-e2e-'));
  const dirs = { service: join(root, 'service'), devhost: join(root, 'devhost'), browser: join(root, 'browser') };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  const stack = { root, service: null, devhost: null, context: null, extraContexts: [] };
  stack.stop = async () => {
    for (const context of stack.extraContexts) await context.close().catch(() => {});
    await stack.context?.close().catch(() => {});
    await stack.devhost?.stop();
    await stack.service?.stop();
    rmSync(root, { recursive: true, force: true, maxRetries: 5 });
  };
  try {
    stack.service = await startDevservice(dirs.service);
    stack.devhost = await startDevhost(dirs.devhost, stack.service.url);
    stack.context = await launchBrowser(dirs.browser, stack.service.url);
    await routeToService(stack.context, () => stack.apiTarget ?? stack.service.url);
    stack.page = stack.context.pages()[0] ?? (await stack.context.newPage());
  } catch (error) {
    await stack.stop();
    throw error;
  }
  return stack;
}

export { waitFor };
