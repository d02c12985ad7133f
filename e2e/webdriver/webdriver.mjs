// A small W3C WebDriver client for WebKitWebDriver, and the harness that starts the driver with
// the real program in a throw-away home (data, cache and config directories, a stand-in opener).
import { spawn } from 'node:child_process';
import {
  mkdtempSync,
  mkdirSync,
  writeFileSync,
  chmodSync,
  readFileSync,
  readdirSync,
  existsSync,
  rmSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { waitFor } from '../support/wait.mjs';
import { inflateSync } from 'node:zlib';

export { waitFor };

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** A fresh home: XDG directories and an opener stand-in that logs every address it is given. */
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), 'ombry-wd-'));
  const dirs = { data: join(root, 'data'), cache: join(root, 'cache'), config: join(root, 'config') };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  const openedLog = join(root, 'opened.log');
  const opener = join(root, 'opener.sh');
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(opener, 0o755);
  // GIO's default handler for a URI scheme comes from desktop files and mimeapps.list.
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  mkdirSync(join(dirs.data, 'applications'), { recursive: true });
  writeFileSync(
    join(dirs.data, 'applications', 'ombry-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test opener\nExec=${opener} %u\nNoDisplay=true\nMimeType=${schemes.join(';')};\n`,
  );
  writeFileSync(
    join(dirs.config, 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=ombry-test-opener.desktop`).join('\n')}\n`,
  );
  const remove = () => rmSync(root, { recursive: true, force: true, maxRetries: 10 });
  return {
    root,
    dirs,
    env: { ...process.env, XDG_DATA_HOME: dirs.data, XDG_CACHE_HOME: dirs.cache, XDG_CONFIG_HOME: dirs.config },
    opened: () => (existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : []),
    remove,
    // After the program: its web view's helper processes may still be writing their caches for a moment.
    removeWhenReleased: () =>
      waitFor('the throw-away home to be removed', () => {
        remove();
        return true;
      }),
  };
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  /** `capabilities`: more W3C capabilities, such as `proxy`. */
  static async create(base, binary, extraArgs = [], capabilities = {}) {
    const reply = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...extraArgs] }, ...capabilities },
      },
    });
    return new Session(base, reply.sessionId);
  }

  cmd(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }
  url() {
    return this.cmd('GET', '/url');
  }
  title() {
    return this.cmd('GET', '/title');
  }
  rect() {
    return this.cmd('GET', '/window/rect');
  }
  setRect(rect) {
    return this.cmd('POST', '/window/rect', rect);
  }
  screenshot() {
    return this.cmd('GET', '/screenshot').then((b64) => Buffer.from(b64, 'base64'));
  }
  execute(script, args = []) {
    return this.cmd('POST', '/execute/sync', { script, args });
  }
  executeAsync(script, args = []) {
    return this.cmd('POST', '/execute/async', { script, args });
  }
  async find(css) {
    const element = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return Object.values(element)[0];
  }
  text(element) {
    return this.cmd('GET', `/element/${element}/text`);
  }
  click(element) {
    return this.cmd('POST', `/element/${element}/click`, {});
  }
  type(element, text) {
    return this.cmd('POST', `/element/${element}/value`, { text });
  }
  actions(actions) {
    return this.cmd('POST', '/actions', { actions });
  }
  closeWindow() {
    return this.cmd('DELETE', '/window');
  }
  end() {
    return request(this.base, 'DELETE', `/session/${this.id}`);
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${reply.value?.error}: ${reply.value?.message}`);
  return reply.value;
}

/** Starts WebKitWebDriver on a free loopback port with `env`. */
export async function startDriver(env) {
  // Without a display the program stops at once, but the driver's session request would wait for
  // its window until the test's timeout.
  if (!env.DISPLAY && !env.WAYLAND_DISPLAY) {
    throw new Error('the window tests need a display: run them under Xvfb (scripts/test does)');
  }
  // The free port is only free when asked: another process may take it before the driver binds,
  // and the driver then ends at once. So a driver that ends before it answers is started again on
  // another port, and a loaded machine gets time to start it.
  let driver;
  let base;
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
    base = `http://127.0.0.1:${port}`;
    const started = driver;
    const ended = () => started.exitCode !== null || started.signalCode !== null;
    const answered = await waitFor(
      'WebKitWebDriver',
      async () => (ended() ? 'ended' : (await fetch(`${base}/status`)).ok && 'ready'),
      30000,
    );
    if (answered === 'ready') break;
    if (attempt === 3) throw new Error(`WebKitWebDriver ended before it answered (${attempt} starts)`);
  }
  return {
    base,
    pid: driver.pid,
    stop: () =>
      new Promise((resolve) => {
        if (driver.exitCode !== null) return resolve();
        driver.once('exit', resolve);
        driver.kill('SIGTERM');
      }),
  };
}

/** Process ids of the direct children of `pid`. */
export function childPids(pid) {
  const ids = [];
  const taskDir = `/proc/${pid}/task`;
  if (!existsSync(taskDir)) return ids;
  for (const task of readdirSafe(taskDir)) {
    const file = `${taskDir}/${task}/children`;
    if (existsSync(file)) ids.push(...readFileSync(file, 'utf8').split(' ').filter(Boolean).map(Number));
  }
  return ids;
}

function readdirSafe(dir) {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

/** Width, height and whether every pixel of an 8-bit RGB(A) PNG has one and the same colour. */
export function pngSummary(png) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const data = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]] ?? 0;
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    offset += 12 + length;
  }
  if (!channels) throw new Error('unsupported PNG colour type');
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels + 1;
  // Undo the per-row filters (PNG spec section 9) to compare real pixel values.
  const pixels = Buffer.alloc(width * channels * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * stride];
    for (let x = 0; x < width * channels; x++) {
      const value = raw[y * stride + 1 + x];
      const left = x >= channels ? pixels[y * width * channels + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * width * channels + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * width * channels + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left),
          pb = Math.abs(p - up),
          pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * width * channels + x] = (value + predictor) & 0xff;
    }
  }
  let uniform = true;
  for (let i = channels; i < pixels.length && uniform; i++) uniform = pixels[i] === pixels[i % channels];
  return { width, height, uniform };
}
