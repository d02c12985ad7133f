// Sign-in pages against the development service: registration, sign-in and out, errors, the
// `next` check and the OAuth round trip through the service's development authorise page.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeAccount, missingPrerequisite, signIn, startHarness, uniqueEmail, type Harness } from './harness';

const missing = missingPrerequisite();
if (missing) console.warn(`[browser tests skipped] ${missing}`);

describe.skipIf(missing !== null)('sign-in pages', () => {
  let h: Harness;
  beforeAll(async () => {
    h = await startHarness();
  });
  afterAll(async () => h?.close());

  it('registers a new account and lands in its workspace; signs out and in again', async () => {
    const { context, page } = await h.newPage();
    await page.goto(`${h.appUrl}/register`);
    const email = uniqueEmail('reg');
    await page.fill('input[name=name]', 'Ada Reg');
    await page.fill('input[name=email]', email);
    await page.fill('input[name=password]', 'long enough pw');
    await page.click('button[type=submit]');
    await expect(page.getByTestId('form-error').textContent()).resolves.toBe(
      'You must accept the Terms of Service and Privacy Policy.',
    );
    await page.check('input[name=terms]');
    await page.click('button[type=submit]');
    await page.waitForURL(`${h.appUrl}/app`);
    await page.getByTestId('workspace-switcher').filter({ hasNotText: 'Select workspace' }).waitFor();
    await expect(page.getByTestId('user-name').textContent()).resolves.toBe('Ada Reg');

    await page.getByTestId('logout').click();
    await page.waitForURL(`${h.appUrl}/login`);
    await page.fill('input[name=email]', email);
    await page.fill('input[name=password]', 'long enough pw');
    await page.click('button[type=submit]');
    await page.waitForURL(`${h.appUrl}/app`);
    await page.getByTestId('sidebar').waitFor();
    await context.close();
  });

  it("shows the service's error for a wrong password and follows only the router's own paths", async () => {
    const account = await makeAccount(h, 'pw');
    const { context, page } = await h.newPage();
    await page.goto(`${h.appUrl}/login`);
    await page.fill('input[name=email]', account.email);
    await page.fill('input[name=password]', 'wrong password');
    await page.click('button[type=submit]');
    const box = page.getByTestId('form-error');
    await box.waitFor();
    const expected = await fetch(`${h.apiUrl}/api/v1/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: account.email, password: 'wrong password' }),
    }).then((r) => r.json() as Promise<{ error: string }>);
    await expect(box.textContent()).resolves.toBe(expected.error);
    await expect(box.evaluate((el) => getComputedStyle(el).color)).resolves.toBe('rgb(185, 28, 28)');

    for (const next of ['//evil.example/x', '/\\evil.example', 'https://evil.example/']) {
      await context.clearCookies();
      await page.evaluate(() => localStorage.clear());
      await page.goto(`${h.appUrl}/login?next=${encodeURIComponent(next)}`);
      await page.fill('input[name=email]', account.email);
      await page.fill('input[name=password]', account.password);
      await page.click('button[type=submit]');
      await page.waitForURL(`${h.appUrl}/app`);
    }
    await page.evaluate(() => localStorage.clear());
    await page.goto(`${h.appUrl}/login?next=${encodeURIComponent('/app/settings')}`);
    await page.fill('input[name=email]', account.email);
    await page.fill('input[name=password]', account.password);
    await page.click('button[type=submit]');
    await page.waitForURL(`${h.appUrl}/app/settings`);
    await context.close();
  });

  it('signs in through the development authorise page; a wrong state never reaches the service', async () => {
    const { context, page } = await h.newPage();
    await page.goto(`${h.appUrl}/login?error=oauth_denied`);
    await expect(page.getByTestId('form-error').textContent()).resolves.toBe('Sign-in was cancelled.');
    await page.getByTestId('oauth-google').click();
    await page.waitForURL((u) => u.pathname === '/api/v1/auth/oauth/authorize');
    const email = uniqueEmail('oauth');
    await page.fill('input[name=email]', email);
    await page.fill('input[name=name]', 'Olly Auth');
    await page.click('button[value=allow]');
    await page.waitForURL(`${h.appUrl}/app`);
    await expect(page.getByTestId('user-name').textContent()).resolves.toBe('Olly Auth');

    // A return whose state differs from the one kept for the attempt.
    await page.evaluate(() => localStorage.clear());
    await h.service('DELETE', '/__test/requests');
    await page.goto(`${h.appUrl}/login`);
    await page.getByTestId('oauth-github').click();
    await page.waitForURL((u) => u.pathname === '/api/v1/auth/oauth/authorize');
    await page.goto(`${h.appUrl}/auth/callback/github?code=stolen&state=forged`);
    await page.waitForURL(`${h.appUrl}/login?error=oauth_failed`);
    await expect(page.getByTestId('form-error').textContent()).resolves.toBe('Sign-in failed. Please try again.');
    const log = await h.service<{ method: string; path: string }[]>('GET', '/__test/requests');
    expect(log.filter((r) => r.path.startsWith('/api/v1/auth/oauth/github'))).toEqual([]);
    await context.close();
  });
});
