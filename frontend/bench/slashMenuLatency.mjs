// "/" menu benchmark: key press to the menu's new state on screen, opening and filtering, in
// headless Chromium on a 2,000-block document. Run: node bench/slashMenuLatency.mjs [rounds]
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const rounds = Number(process.argv[2] ?? 40);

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
const stats = (samples) => {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${s.at(-1).toFixed(1)} ms (${s.length} samples)`;
};
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/bench/slashMenu.html`);
  await page.waitForFunction(() => window.menuReady === true, null, { timeout: 120_000 });
  const open = [];
  const filter = [];
  for (let i = 0; i < rounds + 3; i++) {
    await page.evaluate(() => (window.menuSamples = []));
    await page.keyboard.press('/');
    await page.waitForFunction(() => window.menuSamples.length >= 1);
    for (const [j, key] of ['c', 'o', 'l'].entries()) {
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.menuSamples.length >= n, j + 2);
    }
    const samples = await page.evaluate(() => window.menuSamples);
    if (i >= 3) {
      open.push(samples[0]);
      filter.push(...samples.slice(1));
    }
    await page.keyboard.press('Escape');
    for (let k = 0; k < 4; k++) await page.keyboard.press('Backspace');
  }
  console.log(`slash menu open, 2,000 blocks: ${stats(open)}`);
  console.log(`slash menu filter keystroke, 2,000 blocks: ${stats(filter)}`);
} finally {
  await browser.close();
  await vite.close();
}
