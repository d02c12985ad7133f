// Provider keys belong to the user who stored them, on the real native key store (the throw-away
// keyring of scripts/with-keyring) and the real service: after A signs out, B on the same window
// sees no key and the keyring answers B nothing; A signing in again finds the key, since signing
// out keeps each user's keys under that user.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startStack, waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';
import { invokeNative } from '../support/native.mjs';

const PASSWORD = 'Sturdy-Passw0rd-keys';
const ALICE = 'alice.keys@example.test';
const BOB = 'bob.keys@example.test';
const KEY_A = 'AIzaALICE-key-0123456789';
const KEY_B = 'AIzaBOB-key-9876543210';

let stack;
const ids = {};

const keyOf = (user) => invokeNative(stack.page, 'secrets.get', { provider: 'google', user });

/** Resolves once the page has read both providers' keys of `user` from the keyring. */
function keyringReadFor(user) {
  const answered = new Set();
  return new Promise((resolve) => {
    const seen = async (response) => {
      if (!response.url().endsWith('/__bridge/invoke')) return;
      const body = JSON.parse(response.request().postData() ?? '{}');
      if (body.name !== 'secrets.get' || body.args?.user !== user) return;
      await response.finished();
      answered.add(body.args.provider);
      if (answered.size === 2) {
        stack.page.off('response', seen);
        resolve();
      }
    };
    stack.page.on('response', seen);
  });
}

/** Signs in and opens the AI tab; the key field once the user's keys have been read. */
async function keyFieldOf(email, user) {
  const read = keyringReadFor(user);
  await signIn(stack, email, PASSWORD);
  await read;
  await stack.page.goto(`${stack.devhost.url}/app/settings`);
  await stack.page.getByTestId('settings-tab-ai').click();
  const field = stack.page.getByTestId('ai-api-key');
  await field.waitFor();
  return field;
}

async function signOut() {
  await stack.page.getByTestId('logout').click();
  await stack.page.waitForURL(/\/login/);
}

before(async () => {
  stack = await startStack();
  for (const [name, email] of [
    ['alice', ALICE],
    ['bob', BOB],
  ]) {
    const client = new ServiceClient(stack.service.url);
    ids[name] = (await client.register(email, PASSWORD)).user.id;
    // Own-key mode from the first screen: the mirror reads it at sign-in.
    await client.call('PATCH', '/api/v1/me/preferences', {
      ai_settings: { enabled: true, accessMode: 'byok', provider: 'google' },
    });
  }
});

after(async () => {
  await stack?.stop();
});

scenario(
  "one user's key is never another's, and comes back to its owner",
  () => stack?.page,
  async () => {
    let field = await keyFieldOf(ALICE, ids.alice);
    await field.fill(KEY_A);
    await waitFor("Alice's key in the keyring", async () => (await keyOf(ids.alice)) === KEY_A);
    await signOut();

    field = await keyFieldOf(BOB, ids.bob);
    assert.equal(await field.inputValue(), '', "Bob's field shows no key");
    assert.equal(await keyOf(ids.bob), null);
    // Bob's own key lives beside Alice's and replaces nothing of hers.
    await field.fill(KEY_B);
    await waitFor("Bob's key in the keyring", async () => (await keyOf(ids.bob)) === KEY_B);
    assert.equal(await keyOf(ids.alice), KEY_A);
    await signOut();

    field = await keyFieldOf(ALICE, ids.alice);
    assert.equal(await field.inputValue(), KEY_A, 'Alice finds her key again');
  },
);
