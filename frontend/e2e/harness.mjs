// Browser-test harness: builds the web application against a development service on 127.0.0.1,
// serves the built assets the way the program does (path fallback to index.html), and drives
// Debian's Chromium through playwright-core.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const frontend = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const devservice = resolve(frontend, '..', 'devservice');
export const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

async function waitFor(url, attempts = 200) {
  for (let i = 0; i < attempts; i += 1) {
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no answer from ${url}`);
}

/** Starts the development service on its own data directory. */
export async function startService() {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), 'ombry-e2e-service-'));
  const built = spawnSync(process.execPath, [join(devservice, 'tools', 'ensure_built.mjs')], {
    cwd: devservice,
    stdio: 'inherit',
  });
  if (built.status !== 0) throw new Error('development service does not build');
  const child = spawn(process.execPath, [join(devservice, 'dist', 'src', 'main.js')], {
    cwd: devservice,
    env: { ...process.env, PORT: String(port), HOST: '127.0.0.1', DATA_DIR: dataDir },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const url = `http://127.0.0.1:${port}`;
  await waitFor(`${url}/api/v1/health`);
  return {
    url,
    async register(email) {
      const response = await fetch(`${url}/api/v1/auth/register`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email, password: 'correct horse 1', name: 'E2E User', accept_terms: true }),
      });
      if (!response.ok) throw new Error(`register failed: ${response.status} ${await response.text()}`);
      return response.json();
    },
    stop() {
      child.kill('SIGTERM');
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** Builds the web application (test mode) with the given service URL into a temporary folder. */
export function buildApp(apiUrl) {
  const outDir = mkdtempSync(join(tmpdir(), 'ombry-e2e-dist-'));
  const result = spawnSync(
    process.execPath,
    [
      join(frontend, 'node_modules', 'vite', 'bin', 'vite.js'),
      'build',
      '--mode',
      'e2e',
      '--outDir',
      outDir,
      '--logLevel',
      'warn',
    ],
    {
      cwd: frontend,
      env: { ...process.env, VITE_API_URL: apiUrl },
      stdio: 'inherit',
    },
  );
  if (result.status !== 0) throw new Error('web application does not build');
  return outDir;
}

/**
 * Serves a built application with the asset server's fallback: a path that names no file gets
 * <path>/index.html or <path>.html when they exist, else index.html. `overrides` replaces the
 * body of single paths (e.g. /version.json) while the test runs.
 */
export async function serveApp(root) {
  const overrides = new Map();
  const requests = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests.push(path);
    if (overrides.has(path)) {
      response.writeHead(200, {
        'Content-Type': TYPES[extname(path)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(overrides.get(path));
      return;
    }
    const file = resolveAsset(root, path);
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  const port = await freePort();
  await new Promise((r) => server.listen(port, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${port}`,
    overrides,
    requests,
    close: () => new Promise((r) => server.close(r)),
  };
}

function resolveAsset(root, path) {
  const safe = normalize(path).replace(/^(\.\.[/\\])+/, '');
  const direct = join(root, safe);
  const isFile = (p) => p.startsWith(root) && existsSync(p) && statSync(p).isFile();
  for (const candidate of [direct, join(direct, 'index.html'), `${direct}.html`]) {
    if (isFile(candidate)) return candidate;
  }
  return join(root, 'index.html');
}

export function launchBrowser() {
  return chromium.launch({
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
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}
