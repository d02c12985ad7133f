// The frame and the sidebar against the development service: tree drops and the PATCH they send,
// delete with Undo, trash labels, the unread badge, the search palette; screenshots of the frame.
import fs from 'node:fs';
import path from 'node:path';
import type { Page as BrowserPage, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeAccount, missingPrerequisite, signIn, startHarness, type Account, type Harness } from './harness';

const missing = missingPrerequisite();
const SHOTS = process.env.OMBRY_SCREENSHOT_DIR ?? '';

interface PageRecord {
  id: string;
  title: string;
}

async function emptyWorkspace(h: Harness, a: Account): Promise<void> {
  const pages = await h.service<PageRecord[]>('GET', `/api/v1/workspaces/${a.workspaceId}/pages`, undefined, a.token);
  for (const p of pages) await h.service('DELETE', `/api/v1/pages/${p.id}`, undefined, a.token).catch(() => undefined);
  const trash = await h.service<PageRecord[]>('GET', `/api/v1/workspaces/${a.workspaceId}/trash`, undefined, a.token);
  for (const p of trash)
    await h.service('DELETE', `/api/v1/pages/${p.id}/purge`, undefined, a.token).catch(() => undefined);
}

async function makePage(h: Harness, a: Account, title: string, position: number, parent_id?: string): Promise<string> {
  const page = await h.service<PageRecord>(
    'POST',
    `/api/v1/workspaces/${a.workspaceId}/pages`,
    parent_id ? { title, parent_id } : { title },
    a.token,
  );
  await h.service('PATCH', `/api/v1/pages/${page.id}`, { position }, a.token);
  return page.id;
}

function recordPatches(page: BrowserPage): { id: string; body: unknown }[] {
  const seen: { id: string; body: unknown }[] = [];
  page.on('request', (r: Request) => {
    const m = /\/api\/v1\/pages\/([^/?]+)$/.exec(new URL(r.url()).pathname);
    if (r.method() === 'PATCH' && m) seen.push({ id: m[1], body: r.postDataJSON() });
  });
  return seen;
}

const row = (page: BrowserPage, id: string) => page.locator(`[data-testid=tree-row][data-page-id="${id}"]`);

async function shoot(page: BrowserPage, name: string): Promise<void> {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
}

describe.skipIf(missing !== null)('frame and sidebar', () => {
  let h: Harness;
  let a: Account;
  const ids: Record<string, string> = {};

  beforeAll(async () => {
    h = await startHarness();
    a = await makeAccount(h, 'tree');
    await emptyWorkspace(h, a);
    ids.R1 = await makePage(h, a, 'Roadmap', 4);
    ids.P = await makePage(h, a, 'Projects', 10);
    ids.A = await makePage(h, a, 'Archive notes', 30);
    ids.C1 = await makePage(h, a, 'Alpha', 1, ids.P);
    ids.C2 = await makePage(h, a, 'Beta', 2, ids.P);
    ids.C3 = await makePage(h, a, 'Gamma', 7, ids.P);
  });
  afterAll(async () => h?.close());

  it('sends the drop positions of the tree and refuses a drop on a descendant', async () => {
    const { context, page } = await h.newPage();
    const patches = recordPatches(page);
    await signIn(page, h, a);
    await row(page, ids.C1).waitFor({ state: 'detached' });
    await row(page, ids.A).waitFor();

    await page.dragAndDrop(`[data-page-id="${ids.A}"]`, `[data-page-id="${ids.R1}"]`, {
      targetPosition: { x: 60, y: 2 },
    });
    await expect.poll(() => patches.length).toBe(1);
    expect(patches[0]).toEqual({ id: ids.A, body: { clear_parent: true, position: 2 } });

    await page.dragAndDrop(`[data-page-id="${ids.A}"]`, `[data-page-id="${ids.P}"]`, {
      targetPosition: { x: 60, y: 14 },
    });
    await expect.poll(() => patches.length).toBe(2);
    expect(patches[1]).toEqual({ id: ids.A, body: { parent_id: ids.P, position: 8 } });

    await row(page, ids.P).hover();
    await row(page, ids.P).locator('button').first().click();
    await row(page, ids.C1).waitFor();
    await page.dragAndDrop(`[data-page-id="${ids.P}"]`, `[data-page-id="${ids.C1}"]`, {
      targetPosition: { x: 60, y: 14 },
    });
    await page.dragAndDrop(`[data-page-id="${ids.P}"]`, `[data-page-id="${ids.C2}"]`, {
      targetPosition: { x: 60, y: 2 },
    });
    await page.waitForTimeout(300);
    expect(patches).toHaveLength(2);
    const moved = await h.service<{ parent_id: string }>('GET', `/api/v1/pages/${ids.A}`, undefined, a.token);
    expect(moved.parent_id).toBe(ids.P);
    await shoot(page, 'frame-1200x800');
    await page.setViewportSize({ width: 800, height: 600 });
    await shoot(page, 'frame-800x600');
    await context.close();
  });

  it("names the pages header's icons, shows expand and collapse only on hover, and opens and closes every branch", async () => {
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await row(page, ids.P).waitFor();
    const header = page.getByTestId('pages-header').locator('..');
    const icon = (name: string) => header.getByRole('button', { name, exact: true });
    expect(await icon('New page').getAttribute('title')).toBe('New page (Ctrl+N)');
    expect(await page.getByTestId('new-page').getAttribute('aria-label')).toBe('New page');
    expect(await icon('New database').getAttribute('title')).toBe('New database');
    await page.mouse.move(600, 400);
    const shown = async () =>
      Promise.all(['Expand all', 'Collapse all', 'New database', 'New page'].map((n) => icon(n).isVisible()));
    expect(await shown()).toEqual([false, false, true, true]);
    await header.hover();
    expect(await shown()).toEqual([true, true, true, true]);
    await icon('Expand all').click();
    await row(page, ids.C1).waitFor();
    await icon('Collapse all').click();
    await row(page, ids.C1).waitFor({ state: 'detached' });
    await context.close();
  });

  it('deletes a page with Undo and shows the trash with its days left', async () => {
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await row(page, ids.R1).hover();
    await row(page, ids.R1).getByRole('button', { name: 'Delete page' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Move to trash' }).click();
    await row(page, ids.R1).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Undo' }).click();
    await row(page, ids.R1).waitFor();

    await row(page, ids.R1).hover();
    await row(page, ids.R1).getByRole('button', { name: 'Delete page' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Move to trash' }).click();
    await page.getByTestId('trash').getByRole('button', { name: 'Trash' }).click();
    await expect(page.getByTestId('trash-summary').textContent()).resolves.toBe('1 item · deleted after 30 days');
    await expect(page.getByTestId('days-left').textContent()).resolves.toBe('30d left');
    await shoot(page, 'trash-1200x800');
    await page.getByTestId('trash-row').getByRole('button', { name: 'Restore' }).click();
    await row(page, ids.R1).waitFor();
    await context.close();
  });

  it('shows 99+ for 150 unread notifications', async () => {
    await h.service('POST', '/__test/faults', {
      path: '/api/v1/notifications/unread-count',
      method: 'GET',
      status: 200,
      body: { count: 150 },
    });
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await expect(page.getByTestId('unread-badge').textContent()).resolves.toBe('99+');
    await h.service('DELETE', '/__test/faults');
    await context.close();
  });

  it('finds a page by title with Ctrl+K and opens it', async () => {
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await row(page, ids.R1).waitFor();
    await page.keyboard.press('Control+K');
    const input = page.getByTestId('search-input');
    await input.waitFor();
    await input.fill('R');
    await page.getByText('Type at least 2 characters to search').waitFor();
    await input.fill('Roadm');
    await page.getByTestId('search-row').filter({ hasText: 'Roadmap' }).waitFor();
    await shoot(page, 'palette-1200x800');
    await page.setViewportSize({ width: 800, height: 600 });
    await shoot(page, 'palette-800x600');
    await page.keyboard.press('Enter');
    await page.waitForURL(`${h.appUrl}/app/page/${ids.R1}`);
    await page.getByTestId('search-palette').waitFor({ state: 'detached' });
    await context.close();
  });

  it('toggles the sidebar with Ctrl+\\ and the shortcut reference with Ctrl+.', async () => {
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await page.getByTestId('breadcrumbs').waitFor();
    await page.keyboard.press('Control+Backslash');
    await page.locator('[data-testid=sidebar][data-collapsed=true]').waitFor();
    await shoot(page, 'collapsed-1200x800');
    await page.keyboard.press('Control+Backslash');
    await page.locator('[data-testid=sidebar][data-collapsed=false]').waitFor();
    await page.keyboard.press('Control+Period');
    await page.getByTestId('shortcut-reference').waitFor();
    await page.keyboard.press('Escape');
    await page.getByTestId('shortcut-reference').waitFor({ state: 'detached' });
    await context.close();
  });
});

describe.skipIf(missing !== null || !SHOTS)('sign-in screenshots', () => {
  let h: Harness;
  beforeAll(async () => {
    h = await startHarness();
  });
  afterAll(async () => h?.close());

  it('renders the sign-in page at both sizes', async () => {
    for (const size of [
      { width: 1200, height: 800 },
      { width: 800, height: 600 },
    ]) {
      const { context, page } = await h.newPage(size);
      await page.goto(`${h.appUrl}/login`);
      await page.getByTestId('oauth-google').waitFor();
      await shoot(page, `login-${size.width}x${size.height}`);
      await context.close();
    }
  });
});
