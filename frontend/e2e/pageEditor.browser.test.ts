// The page view in Chromium against the real development service: typing, autosave and two
// windows converging through live collaboration.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { build, preview, type PreviewServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { freePort, removeDir, startDevService, tempDir } from '../src/offline/testing/nodeHarness.mjs';
import { devserviceBuilt, signUp } from '../src/editor/testing/collabHarness.mjs';

const CHROMIUM = '/usr/bin/chromium';
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const missing = !fs.existsSync(CHROMIUM)
  ? `${CHROMIUM} not installed`
  : !devserviceBuilt()
    ? 'devservice not built'
    : null;
if (missing) console.warn(`[page editor browser tests skipped] ${missing}`);

interface LoggedRequest {
  method: string;
  path: string;
  status: number;
}

describe.skipIf(missing !== null)('page view in Chromium', { timeout: 60_000 }, () => {
  let dataDir: string;
  let service: Awaited<ReturnType<typeof startDevService>>;
  let vite: PreviewServer;
  let outDir: string;
  let browser: Browser;
  let appUrl: string;
  let account: Awaited<ReturnType<typeof signUp>>;
  const contexts: BrowserContext[] = [];

  async function openWindow(
    pageId: string,
    who: Awaited<ReturnType<typeof signUp>> = account,
    waitForEditor = true,
  ): Promise<Page> {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    contexts.push(context);
    await context.addInitScript(
      ([token, refresh]) => {
        if (localStorage.getItem('qv_access_token')) return;
        localStorage.setItem('qv_access_token', token);
        localStorage.setItem('qv_refresh_token', refresh);
        localStorage.setItem('qv_token_expires_at', String(Date.now() + 600_000));
        localStorage.setItem('qv_language', 'en');
      },
      [who.token, who.refresh],
    );
    const page = await context.newPage();
    await page.goto(`${appUrl}/app/page/${pageId}`);
    if (waitForEditor) await page.locator('.ProseMirror').waitFor();
    return page;
  }

  const requests = async (): Promise<LoggedRequest[]> =>
    (await fetch(`${service.baseUrl}/__test/requests`)).json() as Promise<LoggedRequest[]>;

  beforeAll(async () => {
    dataDir = tempDir('ombry-page-e2e-');
    const servicePort = await freePort();
    service = await startDevService(dataDir, servicePort);
    account = await signUp(service.baseUrl, 'writer@example.com', 'Writer');
    process.env.VITE_API_URL = service.baseUrl;
    process.env.VITE_COLLAB_URL = `ws://127.0.0.1:${servicePort}/collab`;
    // A built bundle loads at once; the dev server's first-visit dependency scan reloads pages.
    outDir = tempDir('ombry-page-e2e-dist-');
    // Vitest runs with NODE_ENV=test, which would give a slow development bundle of React.
    const nodeEnv = process.env.NODE_ENV;
    process.env.NODE_ENV = 'production';
    try {
      await build({ root, mode: 'production', logLevel: 'error', build: { outDir, emptyOutDir: true } });
    } finally {
      process.env.NODE_ENV = nodeEnv;
    }
    const port = await freePort();
    vite = await preview({
      root,
      logLevel: 'error',
      build: { outDir },
      preview: { host: '127.0.0.1', port, strictPort: true },
    });
    appUrl = `http://127.0.0.1:${port}`;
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
  });

  afterAll(async () => {
    for (const c of contexts) await c.close();
    await browser?.close();
    await vite?.close();
    if (outDir) removeDir(outDir);
    await service?.stop();
    if (dataDir) removeDir(dataDir);
  });

  it('saves a title and text typed within 600 ms with one PATCH', async () => {
    const pageId = await account.createPage('');
    const page = await openWindow(pageId);
    await expect.poll(() => page.locator('[data-testid="template-offer"]').count()).toBe(1);
    await fetch(`${service.baseUrl}/__test/requests`, { method: 'DELETE' });
    await page.locator('[data-testid="page-title"]').fill('Plans');
    await page.locator('.ProseMirror').click();
    await page.keyboard.type('First line');
    const stored = async () =>
      (await (
        await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
          headers: { authorization: `Bearer ${account.token}` },
        })
      ).json()) as { title: string; content: unknown };
    await expect
      .poll(
        async () => {
          const p = await stored();
          return `${p.title}|${JSON.stringify(p.content)}`;
        },
        { timeout: 15_000 },
      )
      .toMatch(/^Plans\|.*First line/);
    await page.waitForTimeout(1000);
    const patches = (await requests()).filter((r) => r.method === 'PATCH' && r.path.endsWith(`/pages/${pageId}`));
    expect(patches).toHaveLength(1);
    await page.screenshot({ path: path.join(os.tmpdir(), 'ombry-page-view.png') });
  });

  it('a long title wraps in a narrow column and shows whole; a pasted break becomes a space', async () => {
    const pageId = await account.createPage('');
    const page = await openWindow(pageId);
    await page.setViewportSize({ width: 800, height: 600 });
    const title = page.locator('[data-testid="page-title"]');
    await title.fill('Quarterlyplanningworkbook for the whole engineering department');
    await title.press('End');
    await page.keyboard.insertText('\nand more');
    const box = () =>
      title.evaluate((el: HTMLTextAreaElement | HTMLInputElement) => ({
        value: el.value,
        clipped: el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight + 1,
        lines: Math.round(el.clientHeight / parseFloat(getComputedStyle(el).lineHeight)),
      }));
    const narrow = await box();
    expect(narrow.value).toBe('Quarterlyplanningworkbook for the whole engineering department and more');
    expect(narrow.clipped).toBe(false);
    expect(narrow.lines).toBeGreaterThanOrEqual(3);
    await page.setViewportSize({ width: 1600, height: 900 });
    await expect.poll(async () => (await box()).lines).toBeLessThan(narrow.lines);
    expect((await box()).clipped).toBe(false);
    await title.press('Enter');
    expect(await page.evaluate(() => !!document.activeElement?.closest('.ProseMirror'))).toBe(true);
    expect((await box()).value).toBe(narrow.value);
  });

  it('two windows on one page see each other’s typing and avatars, and the stored content once', async () => {
    const pageId = await account.createPage('Shared notes');
    await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
      method: 'PATCH',
      headers: { authorization: `Bearer ${account.token}`, 'content-type': 'application/json' },
      body: JSON.stringify({
        content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Stored once' }] }] },
      }),
    });
    const [a, b] = await Promise.all([openWindow(pageId), openWindow(pageId)]);
    await expect.poll(() => a.locator('.ProseMirror').innerText(), { timeout: 15_000 }).toContain('Stored once');
    await expect.poll(() => b.locator('.ProseMirror').innerText(), { timeout: 15_000 }).toContain('Stored once');
    await a.locator('.ProseMirror').click();
    await a.keyboard.press('End');
    await a.keyboard.type(' and more from A');
    await expect.poll(() => b.locator('.ProseMirror').innerText(), { timeout: 15_000 }).toContain('and more from A');
    await b.locator('.ProseMirror').click();
    await expect.poll(() => a.locator('[data-testid="collaborator-avatar"]').count(), { timeout: 15_000 }).toBe(2);
    await expect
      .poll(() => a.locator('.collaboration-cursor__label').allInnerTexts(), { timeout: 15_000 })
      .toContain('Writer');
    const text = await b.locator('.ProseMirror').innerText();
    expect(text.split('Stored once').length - 1).toBe(1);
    await a.screenshot({ path: path.join(os.tmpdir(), 'ombry-page-view-collab.png') });
  });

  it('keeps a save that failed while the service was down and sends it when it answers again', async () => {
    const pageId = await account.createPage('Kept');
    const page = await openWindow(pageId);
    await fetch(`${service.baseUrl}/__test/faults`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ path: `/api/v1/pages/${pageId}`, method: 'PATCH', status: 503, times: 1 }),
    });
    await page.locator('.ProseMirror').click();
    await page.keyboard.type('survives');
    const status = () => page.locator('[data-testid="save-status"]').getAttribute('data-status');
    await expect.poll(status, { timeout: 15_000 }).toBe('failed');
    await expect.poll(status, { timeout: 20_000 }).toBe('saved');
    const stored = await (
      await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
        headers: { authorization: `Bearer ${account.token}` },
      })
    ).json();
    expect(JSON.stringify(stored.content)).toContain('survives');
  });

  it('saves pending changes when the user goes to another page', async () => {
    const pageId = await account.createPage('Leaving');
    const other = await account.createPage('Elsewhere');
    const page = await openWindow(pageId);
    await page.locator('.ProseMirror').click();
    await page.keyboard.type('written just before leaving');
    await page.evaluate((id) => {
      window.history.pushState({}, '', `/app/page/${id}`);
      window.dispatchEvent(new PopStateEvent('popstate'));
    }, other);
    await page.locator('[data-testid="page-view"][data-page-id="' + other + '"]').waitFor();
    await expect
      .poll(
        async () =>
          JSON.stringify(
            (
              await (
                await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
                  headers: { authorization: `Bearer ${account.token}` },
                })
              ).json()
            ).content,
          ),
        { timeout: 15_000 },
      )
      .toContain('written just before leaving');
  });

  it('a page shared for viewing opens no socket and no local copy, and shows "View only"', async () => {
    const reader = await signUp(service.baseUrl, 'reader@example.com', 'Reader');
    const pageId = await account.createPage('Read me');
    const share = await fetch(`${service.baseUrl}/api/v1/pages/${pageId}/shares`, {
      method: 'POST',
      headers: { authorization: `Bearer ${account.token}`, 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'reader@example.com', permission: 'view' }),
    });
    expect(share.ok).toBe(true);
    const page = await openWindow(pageId, reader, false);
    const sockets: string[] = [];
    page.on('websocket', (ws) => sockets.push(ws.url()));
    await page.locator('[data-testid="view-only"]').waitFor();
    await page.locator('.ProseMirror').waitFor();
    await page.waitForTimeout(300);
    expect(await page.locator('.ProseMirror').getAttribute('contenteditable')).toBe('false');
    expect(sockets.filter((u) => u.includes('/collab'))).toEqual([]);
    const databases = await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name ?? ''));
    expect(databases.filter((n) => n.startsWith('ombry-page-'))).toEqual([]);
    expect(await page.locator('[data-testid="save-status"]').count()).toBe(0);
    await page.locator('[data-testid="more-options"]').click();
    expect(await page.locator('[data-testid="toggle-lock"]').count()).toBe(0);
  });

  it('the owner locks and unlocks a page from the page view; a workspace guest sees it read-only', async () => {
    const call = async (method: string, urlPath: string, token: string, body?: unknown) => {
      const res = await fetch(`${service.baseUrl}${urlPath}`, {
        method,
        headers: {
          authorization: `Bearer ${token}`,
          ...(body === undefined ? {} : { 'content-type': 'application/json' }),
        },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      expect(res.ok).toBe(true);
      return res.status === 204 ? null : res.json();
    };
    const guest = await signUp(service.baseUrl, 'guest@example.com', 'Guest');
    await call('POST', `/api/v1/workspaces/${account.workspaceId}/invitations`, account.token, {
      email: 'guest@example.com',
      role: 'guest',
    });
    const [invitation] = (await call('GET', '/api/v1/me/invitations', guest.token)) as { token: string }[];
    await call('POST', `/api/v1/invitations/${invitation!.token}/accept`, guest.token);
    const pageId = await account.createPage('Frozen');
    const lockedBy = async () =>
      ((await call('GET', `/api/v1/pages/${pageId}`, account.token)) as { locked_by: string | null }).locked_by;

    const owner = await openWindow(pageId);
    const lockEntry = owner.locator('[data-testid="toggle-lock"]');
    await owner.locator('[data-testid="more-options"]').click();
    expect(await lockEntry.innerText()).toBe('Lock page');
    await lockEntry.click();
    await expect
      .poll(() => owner.locator('[data-testid="lock-badge"]').innerText(), { timeout: 15_000 })
      .toBe('Locked by you');
    await expect.poll(lockedBy, { timeout: 15_000 }).toBe(account.userId);
    expect(await owner.locator('.ProseMirror').getAttribute('contenteditable')).toBe('true');

    const reader = await openWindow(pageId, guest, false);
    await expect
      .poll(() => reader.locator('[data-testid="lock-badge"]').innerText(), { timeout: 15_000 })
      .toBe('Locked by Writer');
    await reader.locator('.ProseMirror').waitFor();
    expect(await reader.locator('.ProseMirror').getAttribute('contenteditable')).toBe('false');
    await reader.locator('[data-testid="more-options"]').click();
    expect(await reader.locator('[data-testid="toggle-lock"]').count()).toBe(0);

    await owner.locator('[data-testid="more-options"]').click();
    expect(await lockEntry.innerText()).toBe('Unlock page');
    await lockEntry.click();
    await expect.poll(() => owner.locator('[data-testid="lock-badge"]').count(), { timeout: 15_000 }).toBe(0);
    await expect.poll(lockedBy, { timeout: 15_000 }).toBe(null);
    await reader.reload();
    await reader.locator('[data-testid="view-only"]').waitFor();
    expect(await reader.locator('.ProseMirror').getAttribute('contenteditable')).toBe('false');
  });

  it('fills an empty page from a template and saves it; Ctrl+N opens a new untitled page', async () => {
    const pageId = await account.createPage('');
    const page = await openWindow(pageId);
    await page.locator('[data-testid="browse-templates"]').click();
    await page.locator('[data-testid="template-bug-report"]').click();
    await expect
      .poll(() => page.locator('.ProseMirror').innerText(), { timeout: 15_000 })
      .toContain('Steps to Reproduce');
    await expect
      .poll(
        async () =>
          JSON.stringify(
            (
              await (
                await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
                  headers: { authorization: `Bearer ${account.token}` },
                })
              ).json()
            ).content,
          ),
        { timeout: 15_000 },
      )
      .toContain('Steps to Reproduce');
    await page.locator('[data-testid="page-title"]').fill('Crash on start');
    expect(await page.locator('[data-testid="template-offer"]').count()).toBe(0);
    await page.keyboard.press('Control+n');
    await page.waitForURL((url) => url.pathname.startsWith('/app/page/') && !url.pathname.endsWith(pageId), {
      timeout: 15_000,
    });
    // The address changes before the new page is drawn; until then the title field is the old page's.
    const newId = decodeURIComponent(new URL(page.url()).pathname.split('/').pop()!);
    await page.locator(`[data-testid="page-view"][data-page-id="${newId}"] [data-testid="page-title"]`).waitFor();
    expect(await page.locator('[data-testid="page-title"]').inputValue()).toBe('');
  });

  it('a width chosen in one window changes every window on the page at once', async () => {
    const pageId = await account.createPage('Wide one');
    const [a, b] = await Promise.all([openWindow(pageId), openWindow(pageId)]);
    await expect.poll(() => b.locator('[data-testid="collaborator-avatar"]').count(), { timeout: 15_000 }).toBe(2);
    await a.locator('[data-testid="more-options"]').click();
    await a.locator('[data-testid="width-full"]').click();
    await expect
      .poll(() => b.locator('[data-testid="page-view"]').getAttribute('data-width'), { timeout: 15_000 })
      .toBe('full');
    await expect
      .poll(
        async () =>
          (
            await (
              await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
                headers: { authorization: `Bearer ${account.token}` },
              })
            ).json()
          ).page_width,
        { timeout: 15_000 },
      )
      .toBe('full');
  });

  it('replacing a cover deletes the old file only after the page points at the new one', async () => {
    const pageId = await account.createPage('Covered');
    const page = await openWindow(pageId);
    // A 1x1 PNG.
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
      'base64',
    );
    const cover = (name: string) => ({ name, mimeType: 'image/png', buffer: png });
    const stored = async () =>
      (await (
        await fetch(`${service.baseUrl}/api/v1/pages/${pageId}`, {
          headers: { authorization: `Bearer ${account.token}` },
        })
      ).json()) as { cover_image: string };
    await page.locator('[data-testid="cover-input"]').last().setInputFiles(cover('first.png'));
    await expect
      .poll(async () => (await stored()).cover_image, { timeout: 15_000 })
      .toMatch(/\/api\/v1\/files\/[0-9a-f-]{36}$/);
    const first = (await stored()).cover_image;
    await fetch(`${service.baseUrl}/__test/requests`, { method: 'DELETE' });
    await page.locator('[data-testid="page-cover"] [data-testid="cover-input"]').setInputFiles(cover('second.png'));
    await expect.poll(async () => (await stored()).cover_image, { timeout: 15_000 }).not.toBe(first);
    const firstId = first.split('/').at(-1)!;
    await expect
      .poll(async () => (await requests()).some((r) => r.method === 'DELETE' && r.path.endsWith(firstId)), {
        timeout: 15_000,
      })
      .toBe(true);
    const log = await requests();
    const patchAt = log.findIndex((r) => r.method === 'PATCH' && r.path.endsWith(`/pages/${pageId}`));
    const deleteAt = log.findIndex((r) => r.method === 'DELETE' && r.path.endsWith(firstId));
    expect(patchAt).toBeGreaterThanOrEqual(0);
    expect(deleteAt).toBeGreaterThan(patchAt);
  });
});
