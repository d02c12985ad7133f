// The window suites' cases: pictures of the window kept in e2e/out/, and a case that leaves one
// behind when it fails, so that a failure can be seen as the user would have seen it.
import { test } from 'node:test';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const outDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'out');

/** Writes `png` as e2e/out/window-<name>.png and says where. */
export function keepPng(name, png) {
  mkdirSync(outDir, { recursive: true });
  const file = join(outDir, `window-${name}.png`);
  writeFileSync(file, png);
  console.log(`screenshot: ${file}`);
  return file;
}

/**
 * A case that, when it fails, first keeps a picture of the window (`shoot()` gives its PNG, or
 * nothing when there is no window), then runs `afterFailure` (to put the window back where the
 * next case starts), and fails.
 */
export function windowTest(name, body, { shoot, afterFailure } = {}) {
  test(name, async () => {
    try {
      await body();
    } catch (error) {
      try {
        const png = await shoot?.();
        if (png) keepPng(`failed-${name.replace(/[^a-z0-9]+/gi, '-')}`, png);
      } catch (shotError) {
        console.error(`failure screenshot not taken: ${shotError.message}`);
      }
      await afterFailure?.()?.catch?.(() => {});
      throw error;
    }
  });
}
