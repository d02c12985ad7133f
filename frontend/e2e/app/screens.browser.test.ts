// Settings, the administration console, the workspace home, the files screen and shared pages in
// headless Chromium against the development service.
import type { Page as BrowserPage } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeAccount, missingPrerequisite, signIn, startHarness, type Account, type Harness } from './harness';

const missing = missingPrerequisite();

interface PageRecord {
  id: string;
  title: string;
}

function requestsTo(page: BrowserPage, pattern: RegExp): string[] {
  const seen: string[] = [];
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (pattern.test(url.pathname)) seen.push(`${r.method()} ${url.pathname}`);
  });
  return seen;
}

async function upload(h: Harness, a: Account, name: string, bytes: number, type: string): Promise<void> {
  const form = new FormData();
  form.append('file', new Blob([new Uint8Array(bytes)], { type }), name);
  const r = await fetch(`${h.apiUrl}/api/v1/workspaces/${a.workspaceId}/files`, {
    method: 'POST',
    body: form,
    headers: { Authorization: `Bearer ${a.token}` },
  });
  if (!r.ok) throw new Error(`upload ${name}: ${r.status}`);
}

async function switchWorkspace(page: BrowserPage, name: string): Promise<void> {
  await page.getByTestId('workspace-switcher').click();
  await page.locator('button', { hasText: name }).last().click();
}

describe.skipIf(missing !== null)('settings, admin, home, files and shared pages', () => {
  let h: Harness;
  let owner: Account; // the first account of the service: an administrator
  let member: Account;
  let ownerWorkspace: string;

  beforeAll(async () => {
    h = await startHarness();
    owner = await makeAccount(h, 'owner');
    member = await makeAccount(h, 'member');
    ownerWorkspace = (
      await h.service<{ id: string; name: string }[]>('GET', '/api/v1/workspaces', undefined, owner.token)
    )[0].name;
    await h.service(
      'POST',
      `/api/v1/workspaces/${owner.workspaceId}/invitations`,
      { email: member.email, role: 'member' },
      owner.token,
    );
    const [invitation] = await h.service<{ token: string }[]>(
      'GET',
      `/api/v1/workspaces/${owner.workspaceId}/invitations`,
      undefined,
      owner.token,
    );
    await h.service('POST', `/api/v1/invitations/${invitation.token}/accept`, undefined, member.token);
  }, 240_000);
  afterAll(async () => h?.close());

  it('the owner manages other members only; the image preset survives a reload', async () => {
    const { context, page } = await h.newPage();
    await signIn(page, h, owner);
    await page.goto(`${h.appUrl}/app/settings`);
    await page.getByTestId('settings-tab-admin').waitFor();
    await page.getByTestId('settings-tab-workspace').click();
    const rows = page.getByTestId('member-row');
    await expect.poll(() => rows.count()).toBe(2);
    const own = rows.filter({ has: page.locator(`text=${owner.email}`) });
    expect(await own.getByTestId('member-role').count()).toBe(0);
    expect(await own.getByTestId('member-remove').count()).toBe(0);
    const other = rows.filter({ has: page.locator(`text=${member.email}`) });
    await other.getByTestId('member-role').waitFor();
    expect(await other.getByTestId('member-remove').count()).toBe(1);
    await page.getByTestId('invite-email').fill('no-at-sign');
    await page.getByTestId('invite-send').click();
    await page.getByText('Please enter a valid email address.').waitFor();

    await page.getByTestId('settings-tab-preferences').click();
    await page.getByTestId('image-low').click();
    expect(await page.evaluate(() => localStorage.getItem('qv_image_compression'))).toBe('low');
    await page.getByTestId('image-off').click();
    await page.reload();
    await page.getByTestId('settings-tab-preferences').click();
    await expect.poll(() => page.getByTestId('image-off').getAttribute('aria-pressed')).toBe('true');
    expect(await page.evaluate(() => localStorage.getItem('qv_image_compression'))).toBeNull();
    await context.close();
  });

  it('a member sees role badges only, and neither the invitation list nor the console', async () => {
    const { context, page } = await h.newPage();
    const calls = requestsTo(page, /\/api\/v1\/(admin\/|workspaces\/[^/]+\/invitations)/);
    await signIn(page, h, member);
    // In-app navigation keeps the chosen workspace (a reload would start from the first one).
    await switchWorkspace(page, ownerWorkspace);
    await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
    await page.getByTestId('settings-tab-account').waitFor();
    expect(await page.getByTestId('settings-tab-admin').count()).toBe(0);
    await page.getByTestId('settings-tab-workspace').click();
    await expect.poll(() => page.getByTestId('member-badge').count()).toBe(2);
    expect(await page.getByTestId('member-role').count()).toBe(0);
    await page.getByTestId('only-admins').waitFor();

    await page.goto(`${h.appUrl}/app/admin`);
    await page.waitForURL(`${h.appUrl}/app`);
    expect(calls).toEqual([]);
    await context.close();
  });

  it('home shows the count, four recent pages of any depth and only the roots', async () => {
    const a = await makeAccount(h, 'home');
    const existing = await h.service<PageRecord[]>(
      'GET',
      `/api/v1/workspaces/${a.workspaceId}/pages`,
      undefined,
      a.token,
    );
    const ids: string[] = [];
    for (let i = 0; i < 3; i++) {
      const root = await h.service<PageRecord>(
        'POST',
        `/api/v1/workspaces/${a.workspaceId}/pages`,
        { title: `Root ${i}` },
        a.token,
      );
      const child = await h.service<PageRecord>(
        'POST',
        `/api/v1/workspaces/${a.workspaceId}/pages`,
        { title: `Child ${i}`, parent_id: root.id },
        a.token,
      );
      ids.push(root.id, child.id);
    }
    await new Promise((r) => setTimeout(r, 1100));
    await h.service('PATCH', `/api/v1/pages/${ids[5]}`, { title: 'Child 2 edited' }, a.token);
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    const total = existing.length + 6;
    await expect.poll(() => page.getByTestId('home-count').textContent()).toContain(`${total} pages`);
    expect(await page.getByTestId('home-recent').count()).toBe(4);
    expect(await page.getByTestId('home-recent').first().textContent()).toContain('Child 2 edited');
    const roots = await page.getByTestId('home-root').allTextContents();
    expect(roots.filter((t) => t.includes('Child'))).toEqual([]);
    expect(roots.filter((t) => t.includes('Root')).length).toBe(3);
    await page.getByTestId('home-root').filter({ hasText: 'Root 1' }).click();
    await page.waitForURL(`${h.appUrl}/app/page/${ids[2]}`);
    await context.close();
  });

  it('files sort by size both ways and delete after confirmation', async () => {
    const a = await makeAccount(h, 'files');
    await upload(h, a, 'small.txt', 1023, 'text/plain');
    await upload(h, a, 'mid.png', 1536, 'image/png');
    await upload(h, a, 'empty.bin', 0, 'application/octet-stream');
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await page.goto(`${h.appUrl}/app/files`);
    // The screen reads storage after a full reload of the app, which can take longer than a second.
    await expect.poll(() => page.getByTestId('file-row').count(), { timeout: 15_000 }).toBe(3);
    await page.getByTestId('sort-size_bytes').click();
    expect(await page.getByTestId('file-size').allTextContents()).toEqual(['1.5 KB', '1023 B', '0 B']);
    await page.getByTestId('sort-size_bytes').click();
    expect(await page.getByTestId('file-size').allTextContents()).toEqual(['0 B', '1023 B', '1.5 KB']);
    expect(await page.getByTestId('files-summary').textContent()).toBe('3 files · 2.5 KB total');

    await page.locator('[data-testid=file-row][data-file="mid.png"]').getByTestId('file-delete').click();
    await page.getByText('Delete "mid.png"?').waitFor();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
    expect(await page.getByTestId('file-row').count()).toBe(3);
    await page.locator('[data-testid=file-row][data-file="mid.png"]').getByTestId('file-delete').click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await page.getByText('File deleted').waitFor();
    await expect.poll(() => page.getByTestId('file-row').count()).toBe(2);
    const left = await h.service<{ files: { filename: string }[] }>('GET', '/api/v1/me/storage', undefined, a.token);
    expect(left.files.map((f) => f.filename).sort()).toEqual(['empty.bin', 'small.txt']);
    await context.close();
  });

  it('a shared page is read-only for visitors and signed-in users; a revoked link is not found', async () => {
    const shared = await h.service<PageRecord>(
      'POST',
      `/api/v1/workspaces/${owner.workspaceId}/pages`,
      { title: 'Launch notes' },
      owner.token,
    );
    await h.service(
      'PATCH',
      `/api/v1/pages/${shared.id}`,
      {
        page_width: 'sm',
        content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Hello readers' }] }] },
      },
      owner.token,
    );
    const { token } = await h.service<{ token: string }>(
      'POST',
      `/api/v1/pages/${shared.id}/share-link`,
      undefined,
      owner.token,
    );

    for (const signedIn of [false, true]) {
      const { context, page } = await h.newPage();
      const writes = requestsTo(page, /^\/api\//);
      const sockets: string[] = [];
      page.on('websocket', (ws) => sockets.push(ws.url()));
      if (signedIn) await signIn(page, h, member);
      await page.goto(`${h.appUrl}/shared/${token}`);
      await page.getByTestId(signedIn ? 'shared-in-app' : 'shared-standalone').waitFor();
      await page.getByText('Hello readers').waitFor();
      await page.getByTestId('view-only-badge').waitFor();
      expect(await page.getByTestId('shared-page').getAttribute('data-width')).toBe('640');
      expect(await page.locator('[contenteditable=true]').count()).toBe(0);
      await page.getByText('Hello readers').click();
      await page.keyboard.type('typed');
      await page.waitForTimeout(800);
      expect(writes.filter((w) => /^(PATCH|PUT|POST) \/api\/v1\/pages/.test(w))).toEqual([]);
      expect(sockets).toEqual([]);
      await context.close();
    }

    await h.service('DELETE', `/api/v1/pages/${shared.id}/shares/${token}`, undefined, owner.token);
    for (const signedIn of [false, true]) {
      const { context, page } = await h.newPage();
      if (signedIn) await signIn(page, h, member);
      await page.goto(`${h.appUrl}/shared/${token}`);
      await page.getByTestId('shared-not-found').getByText('Page not found').waitFor();
      await context.close();
    }
  });

  it('a shared database page shows its rows read-only through the link', async () => {
    const database = await h.service<{ id: string; page_id: string }>(
      'POST',
      `/api/v1/workspaces/${owner.workspaceId}/databases`,
      { title: 'Shared tasks' },
      owner.token,
    );
    const property = await h.service<{ id: string }>(
      'POST',
      `/api/v1/databases/${database.id}/properties`,
      { name: 'Task', type: 'text' },
      owner.token,
    );
    await h.service(
      'POST',
      `/api/v1/databases/${database.id}/rows`,
      { cells: { [property.id]: 'Water the plants' } },
      owner.token,
    );
    const { token } = await h.service<{ token: string }>(
      'POST',
      `/api/v1/pages/${database.page_id}/share-link`,
      undefined,
      owner.token,
    );

    const { context, page } = await h.newPage();
    const writes = requestsTo(page, /^\/api\//);
    await page.goto(`${h.appUrl}/shared/${token}`);
    await page.getByTestId('shared-database').getByText('Water the plants').waitFor();
    await page.getByText('Water the plants').dblclick();
    await page.waitForTimeout(500);
    expect(
      await page.locator('[data-testid="shared-database"] input, [data-testid="shared-database"] textarea').count(),
    ).toBe(0);
    expect(writes.filter((w) => !w.startsWith('GET '))).toEqual([]);
    await context.close();
  });

  it('promotion codes: create, disable, enable, delete only on yes; a refused limit shows as refused', async () => {
    const { context, page } = await h.newPage();
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await signIn(page, h, owner);
    await page.goto(`${h.appUrl}/app/admin`);
    await page.getByTestId('admin-screen').waitFor();
    await page.getByTestId('promo-new').click();
    await page.getByTestId('promo-create').click();
    await page.getByTestId('promo-error').getByText('Code and sponsor are required.').waitFor();
    await page.getByTestId('promo-code').fill(' SPRING ');
    await page.getByTestId('promo-sponsor_name').fill('Acme');
    await page.getByTestId('promo-max_redemptions').fill('5');
    await page.getByTestId('promo-create').click();
    const row = page.locator('[data-testid=promo-row][data-code=SPRING]');
    await row.waitFor();
    expect(await page.getByTestId('promo-form').count()).toBe(0);
    expect(await row.getByTestId('promo-dot').getAttribute('data-live')).toBe('true');
    await row.getByText('Copy link').click();
    await row.getByText('Copied!').waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(
      /^https?:\/\/[^/]+\/register\?promocode=SPRING$/,
    );
    await row.getByTestId('promo-toggle').click();
    await row.getByTestId('promo-badge').getByText('Disabled').waitFor();
    expect(await row.getByTestId('promo-dot').getAttribute('data-live')).toBe('false');
    await row.getByTestId('promo-toggle').click();
    await expect.poll(() => row.getByTestId('promo-badge').count()).toBe(0);
    await row.getByTestId('promo-delete').click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
    expect(await row.count()).toBe(1);
    await row.getByTestId('promo-delete').click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => row.count()).toBe(0);
    expect(
      (await h.service<{ promo_codes: unknown[] }>('GET', '/api/v1/admin/promo-codes', undefined, owner.token))
        .promo_codes,
    ).toEqual([]);

    // Limits: an empty field does nothing; the service's refusal keeps the old limits on show.
    const usage = page.locator(`[data-testid=ai-usage-row][data-user="${member.email}"]`);
    await usage.waitFor();
    const before = await usage.getByTestId('ai-limits').textContent();
    await usage.getByTestId('edit-limits').click();
    await page.getByTestId('limit-weekly').fill('');
    await page.getByTestId('save-limits').click();
    await page.getByTestId('limits-editor').waitFor();
    await page.route('**/api/v1/admin/ai/limits/**', (route) =>
      route.fulfill({ status: 400, contentType: 'application/json', body: '{"error":"Limit refused"}' }),
    );
    await page.getByTestId('limit-weekly').fill('70');
    await page.getByTestId('limit-daily').fill('7');
    await page.getByTestId('save-limits').click();
    await page.getByTestId('limits-error').getByText('Limit refused').waitFor();
    expect(await usage.getByTestId('ai-limits').textContent()).toBe(before);
    await page.unroute('**/api/v1/admin/ai/limits/**');
    await page.getByTestId('save-limits').click();
    await expect.poll(() => usage.getByTestId('ai-limits').textContent()).toBe('7 / 70');
    await context.close();
  });

  it('account deletion needs DELETE typed, then lands on /login', async () => {
    const a = await makeAccount(h, 'leaving');
    const { context, page } = await h.newPage();
    await signIn(page, h, a);
    await page.goto(`${h.appUrl}/app/settings`);
    await page.getByTestId('open-delete-account').click();
    const submit = page.getByTestId('delete-account-submit');
    await page.getByTestId('delete-account-confirm').fill('DELET');
    expect(await submit.isDisabled()).toBe(true);
    await page.getByTestId('delete-account-confirm').fill(' delete ');
    expect(await submit.isEnabled()).toBe(true);
    await page.getByTestId('delete-account-password').fill(a.password);
    await submit.click();
    await page.waitForURL(`${h.appUrl}/login`);
    expect(await page.evaluate(() => localStorage.getItem('qv_access_token'))).toBeNull();
    await expect(h.service('POST', '/api/v1/auth/login', { email: a.email, password: a.password })).rejects.toThrow(
      /401|404|400/,
    );
    await context.close();
  });
});
