// test() that saves a screenshot of the page into e2e/out/ when the scenario fails and prints its
// path, so CI keeps what the browser showed.
import { mkdirSync } from 'node:fs';
import { basename, join } from 'node:path';
import { test } from 'node:test';
import { outDir } from './stack.mjs';

export function scenario(name, getPage, body) {
  test(name, async (t) => {
    try {
      await body(t);
    } catch (error) {
      const page = getPage();
      if (page && !page.isClosed()) {
        mkdirSync(outDir, { recursive: true });
        const file = join(outDir, `${basename(process.argv[1] ?? 'e2e')}-${name.replace(/[^a-z0-9]+/gi, '-')}.png`);
        try {
          await page.screenshot({ path: file, fullPage: true, timeout: 5000 });
          console.error(`failure screenshot: ${file}`);
        } catch (shotError) {
          console.error(`failure screenshot not taken: ${shotError.message}`);
        }
      }
      throw error;
    }
  });
}
