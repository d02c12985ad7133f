// Image compression with a real canvas: geometry, the JPEG-or-original choice, and transparency.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const CHROMIUM = '/usr/bin/chromium';
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const missing = fs.existsSync(CHROMIUM) ? null : `${CHROMIUM} not installed`;
if (missing) console.warn(`[browser tests skipped] ${missing}`);

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
  });
}

interface Outcome {
  name: string;
  type: string;
  width: number;
  height: number;
  sameFile: boolean;
  /** Alpha of a pixel in the area that was transparent. */
  alpha: number;
}

describe.skipIf(missing !== null)('compressImage in Chromium', () => {
  let vite: ViteDevServer;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    const port = await freePort();
    vite = await createServer({
      root,
      logLevel: 'error',
      server: { host: '127.0.0.1', port, strictPort: true, hmr: false },
    });
    await vite.listen();
    browser = await chromium.launch({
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
    page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/e2e/compression.html`);
    await page.waitForFunction(() => 'runCompression' in window);
  });

  afterAll(async () => {
    await browser?.close();
    await vite?.close();
  });

  // kind: 'noise' (opaque, JPEG wins), 'flat' (tiny opaque PNG, the PNG stays), 'transparent'
  // (left half opaque, right half clear).
  const run = (kind: 'noise' | 'flat' | 'transparent', width: number, height: number, preset: string) =>
    page.evaluate(
      (a) =>
        (window as unknown as { runCompression: (...x: unknown[]) => Promise<Outcome> }).runCompression(
          a.kind,
          a.width,
          a.height,
          a.preset,
        ),
      { kind, width, height, preset },
    );

  it('draws a 3000 x 1000 image at 1600 x 533 and uploads the smaller JPEG', async () => {
    expect(await run('noise', 3000, 1000, 'medium')).toMatchObject({
      name: 'picture.jpg',
      type: 'image/jpeg',
      width: 1600,
      height: 533,
      sameFile: false,
    });
  });

  it('keeps the PNG unchanged when the JPEG is not smaller', async () => {
    expect(await run('flat', 12, 12, 'low')).toMatchObject({
      name: 'picture.png',
      type: 'image/png',
      width: 12,
      height: 12,
      sameFile: true,
    });
  });

  it('never turns transparent areas black', async () => {
    const outcome = await run('transparent', 3000, 1000, 'medium');
    expect(outcome.alpha).toBe(0);
    expect(outcome).toMatchObject({ type: 'image/png', width: 1600, height: 533 });
  });

  it('removes its overlay when done', async () => {
    await run('flat', 12, 12, 'high');
    expect(await page.locator('[data-testid="compression-overlay"]').count()).toBe(0);
  });
});
