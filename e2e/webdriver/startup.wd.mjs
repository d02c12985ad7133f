// Start-up failures of the real program: the messages on standard error and the exit status.
// Usage: node --test startup.wd.mjs, with OMBRY_DESKTOP pointing at the program and a display.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeHome } from './webdriver.mjs';

const binary = process.env.OMBRY_DESKTOP;

function runProgram(env) {
  return new Promise((resolve) => {
    const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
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
