// The interface's language in the built application: a stored French choice loads the French texts
// (a chunk of their own) before the first screen, rich texts keep their links, and choosing English
// in the settings switches the mounted screens at once and is stored.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';

const EMAIL = 'languages@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;

before(async () => {
  stack = await startStack();
  await new ServiceClient(stack.service.url).register(EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
});

const storeLanguage = async (page, language) => {
  await page.goto(`${stack.devhost.url}/login`);
  await page.evaluate((value) => localStorage.setItem('qv_language', value), language);
};
const storedLanguage = (page) => page.evaluate(() => localStorage.getItem('qv_language'));
const documentLanguage = (page) => page.evaluate(() => document.documentElement.lang);

scenario(
  'a stored French choice shows French texts from the first screen, links included',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await storeLanguage(page, 'fr');
    await page.goto(`${stack.devhost.url}/register`);
    await waitFor(
      'the French register screen',
      async () => (await page.locator('h1').innerText()) === 'Créez votre compte',
    );
    const links = page.getByTestId('register-form').locator('label a');
    assert.deepEqual(await links.allInnerTexts(), ["Conditions d'utilisation", 'Politique de confidentialité']);
    assert.equal(await documentLanguage(page), 'fr');
  },
);

scenario(
  'choosing English in the settings switches the mounted screens and is stored',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await storeLanguage(page, 'fr');
    await signIn(stack, EMAIL, PASSWORD);
    await page.goto(`${stack.devhost.url}/app/settings`);
    const heading = page.getByTestId('settings-screen').locator('h1');
    await waitFor('the French settings', async () => (await heading.innerText()) === 'Paramètres');
    const sidebarButton = (name) => page.getByRole('button', { name, exact: true }).count();
    assert.ok((await sidebarButton('Paramètres')) > 0);

    await page.getByTestId('settings-tab-preferences').click();
    await page.getByTestId('language').selectOption('en');
    await waitFor('the English settings', async () => (await heading.innerText()) === 'Settings');
    await waitFor('the toast', async () => (await page.getByText('Language set to English').count()) === 1);
    assert.ok((await sidebarButton('Settings')) > 0 && (await sidebarButton('Paramètres')) === 0, 'the sidebar too');
    assert.equal(await storedLanguage(page), 'en');
    assert.equal(await documentLanguage(page), 'en');
  },
);
