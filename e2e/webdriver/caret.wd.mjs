// The text caret of the real window, read off the X server's pixels: it blinks after a key, stands
// still and shown once the desktop's blink timeout has passed without input, and blinks again at
// the next key. Needs a display (Xvfb).
// Usage: node --test caret.wd.mjs, with OMBRY_DESKTOP pointing at the test build (ombry-desktop-test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Session, startDriver, makeHome, waitFor, childPids } from './webdriver.mjs';
import { realInput } from './real_input.mjs';

const binary = process.env.OMBRY_DESKTOP;
// Seconds without input before the caret rests; GTK reads it from the home's settings.
const TIMEOUT_S = 2;

let home;
let driver;
let session;
let input;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the test build of the program');
  home = makeHome();
  mkdirSync(join(home.dirs.config, 'gtk-3.0'), { recursive: true });
  writeFileSync(
    join(home.dirs.config, 'gtk-3.0', 'settings.ini'),
    `[Settings]\ngtk-cursor-blink=true\ngtk-cursor-blink-time=1200\ngtk-cursor-blink-timeout=${TIMEOUT_S}\n`,
  );
  driver = await startDriver(home.env);
  session = await Session.create(driver.base, binary);
  await waitFor('the embedded page', async () => (await session.execute('return document.readyState')) === 'complete');
  // A white field over the whole page whose text is invisible and whose caret is pure red: any red
  // pixel in the window is the caret.
  await session.execute(`
    const field = document.createElement('div');
    field.id = 'caret-field';
    field.contentEditable = 'true';
    field.textContent = 'caret';
    field.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;color:transparent;caret-color:#f00;font-size:48px;padding:100px;outline:none';
    document.body.append(field);`);
  const program = await waitFor('the program', () => childPids(driver.pid)[0]);
  input = await realInput(session, program);
});

after(async () => {
  await session?.end().catch(() => {});
  await driver?.stop();
  await home?.removeWhenReleased();
});

/** Red pixels in the program's window as the X server shows it. */
function caretPixels() {
  const rgb = execFileSync('import', ['-window', input.window, '-depth', '8', 'rgb:-'], {
    maxBuffer: 64 * 1024 * 1024,
  });
  let red = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) if (rgb[i] > 200 && rgb[i + 1] < 60 && rgb[i + 2] < 60) ++red;
  return red;
}

/** Whether the caret was seen shown and hidden in `count` looks `gapMs` apart. */
async function look(count, gapMs) {
  const seen = [];
  for (let i = 0; i < count; ++i) {
    seen.push(caretPixels());
    await sleep(gapMs);
  }
  return { seen, shown: seen.some((n) => n > 0), hidden: seen.some((n) => n === 0) };
}

test('the caret blinks after a key, rests shown after the blink timeout, and blinks again at the next key', async () => {
  await input.click('#caret-field');
  input.key('End');
  // A blink is 600 ms shown and 600 ms hidden: looks 250 ms apart over 2 s see both.
  const typing = await look(8, 250);
  assert.ok(typing.shown && typing.hidden, `the caret blinks after a key: red pixels ${typing.seen.join(', ')}`);

  await sleep(TIMEOUT_S * 1000 + 2500);
  const resting = await look(8, 250);
  assert.ok(resting.shown && !resting.hidden, `the caret rests shown: red pixels ${resting.seen.join(', ')}`);

  input.key('Left');
  const again = await look(8, 250);
  assert.ok(again.shown && again.hidden, `the caret blinks again: red pixels ${again.seen.join(', ')}`);
});
