// Picking files for the editor in the real program window (ombry-desktop-test on Xvfb, against the
// development service) through the system's own file chooser: "/image" and "/file" are typed and
// chosen with the keyboard, and in the GTK chooser the file's path is typed after Ctrl+L, all
// through the X server. No WebDriver here: a window it drives answers every chooser itself (with
// the files it was sent, or none), so the real chooser never appears. A page script signs nothing
// in and presses nothing; it only puts the caret at the end of the page once it is shown, and says
// on standard error which screen it found. Usage: node --test file_pick.window.mjs, OMBRY_DESKTOP =
// the test build, with a display and a key store (scripts/with-keyring).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { ServiceClient } from '../support/service.mjs';
import { startDevservice } from '../support/stack.mjs';
import { startServiceProxy } from './service_proxy.mjs';
import { makeHome, waitFor } from './webdriver.mjs';
import { keepPng, windowTest as windowCase } from './window_cases.mjs';

const binary = process.env.OMBRY_DESKTOP;
const here = dirname(fileURLToPath(import.meta.url));
const EMAIL = 'file-pick-window@example.test';
const PASSWORD = 'Sturdy-Passw0rd-pick';
const PICTURES = ['harbour.png', 'meadow.png', 'lantern.png', 'orchard.png', 'glacier.png', 'village.png'];

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
const windowsOf = (pid) => {
  try {
    return xdotool('search', '--onlyvisible', '--pid', pid).split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

let serviceDir;
let files;
let service;
let client;
let workspace;
let pageId;
let proxy;
let home;
let program;
let stderr = '';
let mainWindow;

/** Runs in the page after each load: the sign-in form is left to the keys, the editor gets the caret. */
const pageScript = (id) => `
  const until = async (find, ms) => {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
      const found = find();
      if (found) return found;
    }
    return null;
  };
  if (await until(() => document.querySelector('[data-testid="login-form"] input[name="email"]:focus'), 20000)) {
    until(() => document.querySelector('[data-testid="sidebar"]'), 60000).then((signedIn) => {
      if (signedIn) location.assign('ombry://localhost/app/page/${id}');
    });
    return 'sign-in form';
  }
  const editor = await until(() => {
    const e = document.querySelector('[data-testid="editor"] .ProseMirror[contenteditable="true"]');
    return e && e.textContent.includes('pictures') ? e : null;
  }, 30000);
  if (!editor) return 'no editor';
  // The stored content settles into the shared document first.
  await new Promise((r) => setTimeout(r, 2500));
  const last = editor.lastElementChild;
  const range = document.createRange();
  range.selectNodeContents(last);
  range.collapse(false);
  editor.focus();
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  return 'editor';`;

const saw = (screen) => stderr.includes(`page script result: "${screen}"`);

// The whole display: the GTK chooser is a window of its own.
const displayPng = () => execFileSync('import', ['-window', 'root', 'png:-']);
const keep = async (name) => keepPng(name, displayPng());

// A block's address names the service as the application was built to reach it; fetched from the test's own.
const fromService = (url) => {
  const { pathname, search } = new URL(url, service.url);
  return fetch(new URL(pathname + search, service.url));
};

const stored = async () => (await client.call('GET', `/api/v1/pages/${pageId}`)).content;

/** The image and attachment blocks of the stored page, in order, as "image:NAME" and "file:NAME". */
function pickedBlocks(content) {
  const found = [];
  const walk = (node) => {
    if (node.type === 'image') found.push({ label: `image:${node.attrs?.alt}`, url: node.attrs?.src });
    if (node.type === 'fileAttachment') found.push({ label: `file:${node.attrs?.filename}`, url: node.attrs?.url });
    for (const child of node.content ?? []) walk(child);
  };
  walk(content ?? {});
  return found;
}

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  serviceDir = mkdtempSync(join(tmpdir(), 'ombry-wd-pick-'));
  files = mkdtempSync(join(tmpdir(), 'ombry-wd-pick-files-'));
  // Each picture shows its own name, so the screenshot tells which pick is which.
  const font = execFileSync('fc-match', ['-f', '%{file}', 'sans'], { encoding: 'utf8' });
  for (const name of PICTURES)
    execFileSync(
      'convert',
      ['-size', '320x64', 'xc:#e8eefc', '-font', font, '-gravity', 'center'].concat([
        '-pointsize',
        '28',
        '-fill',
        '#223',
        '-annotate',
        '0',
        name,
        join(files, name),
      ]),
    );
  writeFileSync(join(files, 'minutes.txt'), 'Minutes of the meeting.\n');
  service = await startDevservice(serviceDir);
  client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  [workspace] = await client.call('GET', '/api/v1/workspaces');
  pageId = (
    await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
      title: 'Picked files',
      content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'pictures' }] }] },
    })
  ).id;
  proxy = await startServiceProxy(service.url);
  home = makeHome();
  const script = join(home.root, 'page-script.js');
  writeFileSync(script, pageScript(pageId));
  program = spawn(
    binary,
    ['--sync-api-url', service.url, '--sync-pause-ms', '300', '--web-proxy', proxy.url, '--page-script', script],
    { env: home.env, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  program.stderr.on('data', (chunk) => (stderr += chunk));

  [mainWindow] = await waitFor('the program window on the display', () => {
    const ids = windowsOf(program.pid);
    return ids.length ? ids : null;
  });
  await waitFor('the sign-in form', () => saw('sign-in form'), 30000);
  xdotool('windowfocus', '--sync', mainWindow);
  xdotool('type', '--delay', 30, EMAIL);
  xdotool('key', 'Tab');
  xdotool('type', '--delay', 30, PASSWORD);
  xdotool('key', 'Return');
  await waitFor('the page in the editor', () => saw('editor') || (saw('no editor') && 'no editor'), 60000);
  assert.ok(saw('editor'), `the page script found no editor:\n${stderr}`);
});

after(async () => {
  if (program && program.exitCode === null) {
    const ended = new Promise((resolve) => program.once('exit', resolve));
    program.kill('SIGTERM');
    await ended;
  }
  await proxy?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
  for (const dir of [serviceDir, files]) if (dir) rmSync(dir, { recursive: true, force: true });
});

/** Types a "/" item's name on a new line at the end and chooses it with Enter; returns the chooser's window. */
async function openChooser(item) {
  const before = windowsOf(program.pid);
  xdotool('windowfocus', '--sync', mainWindow);
  xdotool('key', 'ctrl+End');
  xdotool('key', 'Return');
  xdotool('type', '--delay', 60, `/${item}`);
  // The menu follows each key; Enter chooses its first row once the last key is in.
  await sleep(700);
  xdotool('key', 'Return');
  const [chooser] = await waitFor(
    `the file chooser after "/${item}"`,
    () => {
      const added = windowsOf(program.pid).filter((id) => !before.includes(id));
      return added.length ? added : null;
    },
    10000,
  );
  return chooser;
}

/** In the GTK chooser: Ctrl+L, the path, Enter (or Escape without a path); waits for it to close. */
async function answerChooser(chooser, path) {
  xdotool('windowfocus', '--sync', chooser);
  if (path) {
    xdotool('key', 'ctrl+l');
    await sleep(300);
    xdotool('type', '--delay', 20, path);
    await sleep(300);
    xdotool('key', 'Return');
  } else {
    xdotool('key', 'Escape');
  }
  await waitFor('the file chooser to close', () => !windowsOf(program.pid).includes(chooser), 10000);
}

async function expectStored(labels, what) {
  const blocks = await waitFor(
    what,
    async () => {
      const found = pickedBlocks(await stored());
      return JSON.stringify(found.map((b) => b.label)) === JSON.stringify(labels) ? found : null;
    },
    20000,
  );
  return blocks;
}

const windowTest = (name, body) => windowCase(name, body, { shoot: displayPng });

windowTest(
  'every picture picked through the chooser for "/image" is uploaded and inserted, one after another',
  async () => {
    const expected = [];
    for (const [i, name] of PICTURES.entries()) {
      const chooser = await openChooser('image');
      if (i === 0) await keep('file-chooser');
      await answerChooser(chooser, join(files, name));
      expected.push(`image:${name}`);
      const blocks = await expectStored(expected, `pick ${i + 1} (${name}) in the stored page`);
      // The inserted block shows the file the service holds, byte for byte.
      const uploaded = await fromService(blocks[i].url);
      assert.equal(uploaded.status, 200, `${name}: ${blocks[i].url}`);
      assert.deepEqual(Buffer.from(await uploaded.arrayBuffer()), readFileSync(join(files, name)));
    }
    await keep('file-pick-images');
  },
);

windowTest('a closed chooser inserts nothing and the next pick works; "/file" attaches any file', async () => {
  const before = pickedBlocks(await stored()).map((b) => b.label);
  await answerChooser(await openChooser('image'), null);
  await answerChooser(await openChooser('file'), join(files, 'minutes.txt'));
  const blocks = await expectStored([...before, 'file:minutes.txt'], 'the attachment in the stored page');
  const uploaded = await fromService(blocks.at(-1).url);
  assert.equal(await uploaded.text(), 'Minutes of the meeting.\n');
});

windowTest('a file that is not an image, picked for "/image", is not inserted and the window says why', async () => {
  const before = pickedBlocks(await stored()).map((b) => b.label);
  await answerChooser(await openChooser('image'), join(files, 'minutes.txt'));
  // The message is on the screen (looked at in the screenshot); the page is left as it was.
  await sleep(1500);
  await keep('file-pick-not-image');
  assert.deepEqual(
    pickedBlocks(await stored()).map((b) => b.label),
    before,
  );
});
