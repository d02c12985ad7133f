// Start-up failures of the real program: the messages on standard error and the exit status; the
// program a user runs takes none of the test build's switches.
// Usage: node --test startup.wd.mjs, with OMBRY_DESKTOP pointing at the test build
// (ombry-desktop-test), OMBRY_PROGRAM at the program (ombry-desktop), and a display.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome } from './webdriver.mjs';

const binary = process.env.OMBRY_DESKTOP;
const program = process.env.OMBRY_PROGRAM;

function runProgram(env, executable = binary, args = []) {
  return new Promise((resolve) => {
    const child = spawn(executable, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('exit', (code) => resolve({ code, stderr }));
  });
}

test('a data directory whose files folder cannot be created stops the program', async () => {
  const home = makeHome();
  try {
    const dataDir = join(home.dirs.data, 'app.ombry.desktop');
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, 'files'), 'not a directory');
    const { code, stderr } = await runProgram(home.env);
    assert.notEqual(code, 0);
    assert.match(stderr, /^failed to create file cache directories: /m);
  } finally {
    home.remove();
  }
});

test('without a display the program stops with its run failure message', async () => {
  const home = makeHome();
  try {
    const env = { ...home.env, DISPLAY: ':65000' };
    delete env.WAYLAND_DISPLAY;
    const { code, stderr } = await runProgram(env);
    assert.notEqual(code, 0);
    assert.match(stderr, /^error while running Ombry desktop app: /m);
  } finally {
    home.remove();
  }
});

test('the program a user runs refuses every test switch and holds no echo handler', async (t) => {
  assert.ok(program, 'OMBRY_PROGRAM must name the program');
  const home = makeHome();
  t.after(() => home.remove());
  const switches = [
    ['--page-script', 'x'],
    ['--automation'],
    ['--sync-api-url', 'http://127.0.0.1:9/'],
    ['--sync-pause-ms', '200'],
    ['--report-answers'],
  ];
  for (const args of switches) {
    const { code, stderr } = await runProgram(home.env, program, args);
    assert.equal(code, 2, args.join(' '));
    assert.equal(stderr, `ombry-desktop: unknown option ${args[0]} (the program takes no options)\n`);
  }
  const bytes = readFileSync(program);
  for (const text of ['ombry_echo', 'page script result', '--sync-pause-ms']) {
    assert.equal(bytes.includes(text), false, `the program holds "${text}"`);
  }
  // The test build does take them.
  assert.equal(readFileSync(binary).includes('ombry_echo'), true);
});
