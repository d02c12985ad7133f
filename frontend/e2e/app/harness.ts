// The built web application in headless Chromium against a real development service, both on
// loopback ports of their own, with the service's test switch on.
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build, preview, type PreviewServer } from 'vite';

export const CHROMIUM = '/usr/bin/chromium';
const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const devservice = path.resolve(frontend, '../devservice');
const serviceMain = path.join(devservice, 'dist/src/main.js');

/** Why the suite cannot run here, or null. */
export function missingPrerequisite(): string | null {
  if (!fs.existsSync(CHROMIUM)) return `${CHROMIUM} not installed`;
  if (!fs.existsSync(serviceMain)) return `development service not built (${serviceMain}); run npm ci in devservice/`;
  return null;
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
  });
}

export interface Harness {
  appUrl: string;
  apiUrl: string;
  browser: Browser;
  newPage(size?: { width: number; height: number }): Promise<{ context: BrowserContext; page: Page }>;
  service<T = unknown>(method: string, route: string, body?: unknown, token?: string): Promise<T>;
  stopService(): Promise<void>;
  startService(): Promise<void>;
  close(): Promise<void>;
}

export async function startHarness(): Promise<Harness> {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'ombry-e2e-'));
  const apiPort = await freePort();
  const appPort = await freePort();
  const apiUrl = `http://127.0.0.1:${apiPort}`;
  const appUrl = `http://127.0.0.1:${appPort}`;
  let child: ChildProcess | null = null;

  const service = async <T>(method: string, route: string, body?: unknown, token?: string): Promise<T> => {
    const headers: Record<string, string> = {};
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (token) headers.Authorization = `Bearer ${token}`;
    const r = await fetch(`${apiUrl}${route}`, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await r.text();
    if (!r.ok) throw new Error(`${method} ${route}: ${r.status} ${text}`);
    return (text ? JSON.parse(text) : null) as T;
  };

  const startService = async () => {
    child = spawn(process.execPath, [serviceMain], {
      cwd: devservice,
      env: { ...process.env, PORT: String(apiPort), HOST: '127.0.0.1', DATA_DIR: dataDir, OMBRY_DEV_TEST: '1' },
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    for (let i = 0; i < 200; i++) {
      try {
        const r = await fetch(`${apiUrl}/api/v1/health`);
        if (r.ok) return;
      } catch {
        // not listening yet
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('development service did not start');
  };
  const stopService = async () => {
    const c = child;
    child = null;
    if (!c || c.exitCode !== null) return;
    await new Promise<void>((resolve) => {
      c.once('exit', () => resolve());
      c.kill('SIGTERM');
    });
  };

  await startService();
  const outDir = await builtApp();
  // The app calls its own origin, which forwards /api to the service: one build serves every port.
  const vite: PreviewServer = await preview({
    root: frontend,
    logLevel: 'error',
    build: { outDir },
    preview: {
      host: '127.0.0.1',
      port: appPort,
      strictPort: true,
      proxy: { '/api': { target: apiUrl, changeOrigin: false } },
    },
  });
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });

  return {
    appUrl,
    apiUrl,
    browser,
    async newPage(size = { width: 1200, height: 800 }) {
      const context = await browser.newContext({ viewport: size });
      const page = await context.newPage();
      return { context, page };
    },
    service,
    startService,
    stopService,
    async close() {
      await browser.close();
      await vite.close();
      await stopService();
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** One production build per test run, shared by the test files (built by whichever starts first). */
async function builtApp(): Promise<string> {
  const outDir = path.join(os.tmpdir(), `ombry-web-e2e-${process.ppid}`);
  const done = path.join(outDir, '.built');
  const lock = `${outDir}.lock`;
  for (const old of fs
    .readdirSync(os.tmpdir())
    .filter((n) => n.startsWith('ombry-web-e2e-') && !outDir.endsWith(n.replace(/\.lock$/, '')))) {
    const full = path.join(os.tmpdir(), old);
    // Another test file may be clearing the same leftovers at this moment.
    const age = Date.now() - (fs.statSync(full, { throwIfNoEntry: false })?.mtimeMs ?? Date.now());
    if (age > 3_600_000) fs.rmSync(full, { recursive: true, force: true });
  }
  let owner = false;
  try {
    fs.mkdirSync(lock);
    owner = true;
  } catch {
    // another test file is building
  }
  if (owner && !fs.existsSync(done)) {
    await build({
      root: frontend,
      logLevel: 'error',
      mode: 'production',
      define: { 'import.meta.env.VITE_API_URL': JSON.stringify('') },
      build: { outDir, emptyOutDir: true },
    });
    fs.writeFileSync(done, '');
  }
  for (let i = 0; !fs.existsSync(done); i++) {
    if (i > 1200) throw new Error('web application build did not finish');
    await new Promise((r) => setTimeout(r, 100));
  }
  return outDir;
}

let counter = 0;
export function uniqueEmail(label: string): string {
  counter += 1;
  return `${label}-${process.pid}-${counter}@example.com`;
}

export interface Account {
  email: string;
  password: string;
  token: string;
  workspaceId: string;
}

/** An account made through the service, with its first workspace. */
export async function makeAccount(h: Harness, label: string): Promise<Account> {
  const email = uniqueEmail(label);
  const password = 'correct horse battery';
  const reply = await h.service<{ access_token: string }>('POST', '/api/v1/auth/register', {
    email,
    password,
    name: `User ${label}`,
    accept_terms: true,
  });
  const workspaces = await h.service<{ id: string }[]>('GET', '/api/v1/workspaces', undefined, reply.access_token);
  return { email, password, token: reply.access_token, workspaceId: workspaces[0].id };
}

export async function signIn(page: Page, h: Harness, account: Account): Promise<void> {
  await page.goto(`${h.appUrl}/login`);
  await page.fill('input[name=email]', account.email);
  await page.fill('input[name=password]', account.password);
  await page.click('button[type=submit]');
  await page.waitForURL(`${h.appUrl}/app`);
}

/** The top-level blocks of the editor under `root` as short texts: tag (and data-type), then text. */
export const topBlocks = (page: Page, root = '') =>
  page
    .locator(`${root} .ProseMirror`.trim())
    .first()
    .evaluate((editor) =>
      Array.from(editor.children).map(
        (el) =>
          `${el.tagName.toLowerCase()}${el.getAttribute('data-type') ? `[${el.getAttribute('data-type')}]` : ''}:${(el.textContent ?? '').trim()}`,
      ),
    );
