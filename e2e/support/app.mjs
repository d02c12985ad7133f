// Steps through the web application's own screens, shared by the browser tests.
import { waitFor } from './wait.mjs';

/** Signs in on the login screen and waits for the workspace. */
export async function signIn(stack, email, password) {
  const { page } = stack;
  await page.goto(`${stack.devhost.url}/login`);
  const form = page.getByTestId('login-form');
  await form.locator('input[name="email"]').fill(email);
  await form.locator('input[name="password"]').fill(password);
  await form.locator('button[type="submit"]').click();
  await page.waitForURL(/\/app(\/|$)/);
}

/** The sync badge's button (its dot and label). */
export const syncBadge = (page) => page.getByTestId('sync-dot').locator('xpath=..');

export async function badgeSays(page, text) {
  await waitFor(`the sync badge to say "${text}"`, async () => (await syncBadge(page).innerText()).trim() === text);
}
