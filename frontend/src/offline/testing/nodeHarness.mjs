// Node-side harness for the wire tests: the native core through ombry-cmd as a bridge, and the
// development service as a child process on a free loopback port with its own data directory.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');

export function ombryCmdPath() {
  return process.env.OMBRY_CMD || path.join(repoRoot, 'build', 'desktop', 'native', 'tests', 'ombry-cmd');
}

export function devserviceDir() {
  return path.join(repoRoot, 'devservice');
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export function removeDir(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
}

export function startCmdBridge(dataDir) {
  const child = spawn(ombryCmdPath(), ['--data-dir', dataDir], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  const listeners = new Map();
  const exited = new Promise((resolve) => child.on('exit', resolve));
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const next = waiting.shift();
    if (!next) return;
    const answer = JSON.parse(line);
    if ('error' in answer) next.reject(answer.error);
    else next.resolve(answer.ok);
  });
  child.on('exit', () => {
    for (const w of waiting.splice(0)) w.reject('ombry-cmd ended');
  });
  const bridge = {
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        waiting.push({ resolve, reject });
        child.stdin.write(`${JSON.stringify({ cmd: name, args })}\n`);
      });
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    emit(event, payload) {
      listeners.get(event)?.forEach((h) => h(payload));
    },
  };
  return {
    bridge,
    async close() {
      child.stdin.end();
      await exited;
    },
  };
}

/** Why the wire tests cannot run here, or null when they can. */
export async function wireUnavailable() {
  if (!fs.existsSync(ombryCmdPath())) return `ombry-cmd not built at ${ombryCmdPath()} (set OMBRY_CMD)`;
  if (!fs.existsSync(path.join(devserviceDir(), 'dist', 'src', 'main.js')))
    return 'devservice not built (npm --prefix devservice ci)';
  const dir = tempDir('ombry-probe-');
  const probe = startCmdBridge(dir);
  try {
    await probe.bridge.invoke('get_sync_queue_entries', {});
    await probe.bridge.invoke('delete_pending_upload', { temp_id: 'none' }).catch(() => {});
    return null;
  } catch (error) {
    return `ombry-cmd at ${ombryCmdPath()} lacks the sync commands: ${error}`;
  } finally {
    await probe.close();
    removeDir(dir);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function startDevService(dataDir, port, env = {}) {
  const child = spawn(process.execPath, ['dist/src/main.js'], {
    cwd: devserviceDir(),
    env: {
      ...process.env,
      PORT: String(port),
      HOST: '127.0.0.1',
      DATA_DIR: dataDir,
      OMBRY_DEV_TEST: '1',
      SCRYPT_COST: '1024',
      ...env,
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const baseUrl = `http://127.0.0.1:${port}`;
  // A deadline rather than a count of attempts: on a loaded machine the start takes longer.
  const deadline = Date.now() + 60_000;
  for (;;) {
    try {
      const reply = await fetch(`${baseUrl}/api/v1/health`);
      if (reply.ok) break;
    } catch {
      // not listening yet
    }
    if (child.exitCode !== null) throw new Error(`devservice exited with ${child.exitCode}`);
    if (Date.now() > deadline) throw new Error('devservice did not answer its health check within 60 s');
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    baseUrl,
    async stop() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

/** The dirty flag of a cached page, read straight from the local database. */
export function pageDirtyFlag(dataDir, pageId) {
  const Database = createRequire(path.join(devserviceDir(), 'package.json'))('better-sqlite3');
  const db = new Database(path.join(dataDir, 'ombry.db'), { readonly: true, fileMustExist: true });
  try {
    const row = db.prepare('SELECT dirty FROM pages WHERE id = ?').get(pageId);
    return row ? row.dirty : null;
  } finally {
    db.close();
  }
}

/** A localStorage for the Node environment. */
export function installLocalStorage() {
  const items = new Map();
  globalThis.localStorage = {
    get length() {
      return items.size;
    },
    key: (i) => [...items.keys()][i] ?? null,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => void items.set(k, String(v)),
    removeItem: (k) => void items.delete(k),
    clear: () => items.clear(),
  };
}
