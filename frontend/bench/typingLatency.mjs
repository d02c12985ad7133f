// Typing latency benchmark: median key-press-to-paint time in headless Chromium on a
// 2,000-block document. Run: node bench/typingLatency.mjs [presses]
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const presses = Number(process.argv[2] ?? 200);

const port = await new Promise((resolve, reject) => {
  const s = net.createServer();
  s.on('error', reject);
  s.listen(0, '127.0.0.1', () => {
    const { port: p } = s.address();
    s.close(() => resolve(p));
  });
});
const vite = await createServer({
  root,
  logLevel: 'error',
  server: { host: '127.0.0.1', port, strictPort: true, hmr: false },
});
await vite.listen();
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ],
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/bench/typing.html`);
  await page.waitForFunction(() => window.typingReady === true, null, { timeout: 120_000 });
  // Warm up, then measure one key at a time so samples do not overlap.
  for (let i = 0; i < 20; i++) await page.keyboard.press('a');
  await page.evaluate(() => (window.typingSamples = []));
  for (let i = 0; i < presses; i++) {
    await page.keyboard.press(i % 2 ? 'x' : 'y');
    await page.waitForFunction((n) => window.typingSamples.length >= n, i + 1);
  }
  const samples = (await page.evaluate(() => window.typingSamples)).sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];
  console.log(
    `typing latency, 2,000 blocks, ${samples.length} presses: median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${samples.at(-1).toFixed(1)} ms`,
  );
} finally {
  await browser.close();
  await vite.close();
}
