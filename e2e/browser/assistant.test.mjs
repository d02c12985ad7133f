// The assistant on the real service and native commands, with the model providers replaced by a
// stand-in on 127.0.0.1: the AI settings (key to the keyring, connection test, preference mirror),
// the chat panel (shortcut, consent, page chips, safe rendering, confirmation, rate-limit notice)
// and the database tools on an open database view.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import {
  gemini,
  hang,
  serviceReply,
  startProviderStandIn,
} from '../../frontend/src/assistant/testing/providerStandIn.mjs';
import { startAccountStack } from '../support/account.mjs';
import { scenario } from '../support/scenario.mjs';
import { waitFor } from '../support/stack.mjs';
import { signIn } from '../support/app.mjs';

const EMAIL = 'kivo@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';
const KEY = 'AIzaTEST-key-0123456789';
const GEMINI_HOST = 'https://generativelanguage.googleapis.com';

let stack;
let service;
let standIn;
let workspace;
let plan;
let userId;
const serviceRequests = [];
// The keyring writes the page asks the native layer for.
const keyWrites = [];

/** Answers a cross-origin request of the page from the stand-in, with the CORS headers it lacks. */
async function fromStandIn(route, path) {
  const request = route.request();
  const origin = request.headers().origin ?? '*';
  const cors = {
    'access-control-allow-origin': origin,
    'access-control-allow-headers': 'authorization, content-type, x-goog-api-key',
    'access-control-allow-methods': 'POST, OPTIONS',
  };
  if (request.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
  try {
    const response = await fetch(standIn.url + path, {
      method: 'POST',
      headers: {
        'content-type': 'application/json',
        ...Object.fromEntries(
          ['authorization', 'x-goog-api-key'].flatMap((name) =>
            request.headers()[name] ? [[name, request.headers()[name]]] : [],
          ),
        ),
      },
      body: request.postData() ?? '',
    });
    const body = await response.text();
    return await route.fulfill({
      status: response.status,
      headers: { ...cors, 'content-type': 'application/json' },
      body,
    });
  } catch {
    // A request the stand-in left hanging ends with the test, or the page gave up on it first.
    return route.abort().catch(() => {});
  }
}

const panel = () => stack.page.getByTestId('assistant-panel');
const input = () => stack.page.getByTestId('assistant-input');
const lastAssistant = () => stack.page.getByTestId('assistant-message').last();
const bridge = (name, args) =>
  stack.page.evaluate(
    async ([n, a]) =>
      await (
        await fetch('/__bridge/invoke', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ name: n, args: a }),
        })
      ).json(),
    [name, args],
  );

async function say(text) {
  await input().fill(text);
  await input().press('Enter');
}

before(async () => {
  standIn = await startProviderStandIn();
  ({ stack, service, userId, workspace } = await startAccountStack(EMAIL, PASSWORD));
  await service.call('PATCH', '/api/v1/me/preferences', { pinned_toolbar_items: ['bold', 'highlight'] });
  // In the page list before the window loads it, as a page the user made earlier.
  plan = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Plan', icon: '🗺️' });
  // Gemini's host and the service's chat endpoint answer from the stand-in; the rest is the real service.
  await stack.context.route(`${GEMINI_HOST}/**`, (route) => {
    const url = new URL(route.request().url());
    return fromStandIn(route, url.pathname + url.search);
  });
  await stack.context.route('http://localhost:8080/api/v1/ai/chat', (route) => fromStandIn(route, '/api/v1/ai/chat'));
  stack.page.on('request', (request) => {
    if (request.url().startsWith('http://localhost:8080/'))
      serviceRequests.push({ method: request.method(), url: request.url(), body: request.postData() ?? '' });
    if (request.url().endsWith('/__bridge/invoke')) {
      const call = JSON.parse(request.postData() ?? '{}');
      if (call.name === 'secrets.set') keyWrites.push(call.args);
    }
  });
  await signIn(stack, EMAIL, PASSWORD);
});

after(async () => {
  await stack?.stop();
  await standIn?.close();
});

scenario(
  'a key typed one character at a time goes to the keyring whole and once, the test reaches the provider, and settings reach the service once',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.goto(`${stack.devhost.url}/app/settings`);
    await page.getByTestId('settings-tab-ai').click();
    await page.getByTestId('switch-ai-enabled').click();
    await page.getByTestId('access-mode-byok').click();
    await page.getByTestId('ai-api-key').pressSequentially(KEY);
    await waitFor(
      'the key in the keyring',
      async () => (await bridge('secrets.get', { provider: 'google', user: userId })).ok === KEY,
    );
    assert.deepEqual(keyWrites, [{ provider: 'google', user: userId, secret: KEY }]);
    const stored = await page.evaluate(() =>
      Object.keys(localStorage)
        .map((k) => `${k}=${localStorage.getItem(k)}`)
        .join('\n'),
    );
    assert.ok(!stored.includes(KEY), 'no local-storage entry holds the key');
    assert.match(stored, /qv-ai=.*"accessMode":"byok"/);

    standIn.script('gemini', gemini.text('OK'));
    await page.getByTestId('ai-test').click();
    await page.getByText('Connection successful!').waitFor();
    const test = standIn.requests.at(-1);
    assert.equal(test.headers['x-goog-api-key'], KEY);
    assert.equal(test.query.get('key'), null, 'the key never goes in the address');

    // Two model changes: one write, 1.5 s after the last, the toolbar preference kept.
    const patches = () =>
      serviceRequests.filter((r) => r.method === 'PATCH' && r.url.endsWith('/api/v1/me/preferences'));
    await waitFor('the earlier settings written', async () => {
      const prefs = await service.call('GET', '/api/v1/me/preferences');
      return prefs.ai_settings?.accessMode === 'byok';
    });
    const before = patches().length;
    await page.getByTestId('ai-model-gemini-3-flash-preview').click();
    await page.getByTestId('ai-model-gemini-2.5-flash').click();
    const changedAt = Date.now();
    await waitFor('the preferences written', () => patches().length > before);
    assert.ok(Date.now() - changedAt >= 1400, 'the write waits for 1.5 s of quiet');
    const prefs = await waitFor('the service holding the last model', async () => {
      const p = await service.call('GET', '/api/v1/me/preferences');
      return p.ai_settings?.model === 'gemini-2.5-flash' && p;
    });
    assert.equal(patches().length, before + 1);
    assert.deepEqual(prefs.pinned_toolbar_items, ['bold', 'highlight']);
    for (const request of serviceRequests)
      assert.ok(
        !request.url.includes(KEY) && !request.body.includes(KEY),
        `the key never reaches the service (${request.method} ${request.url})`,
      );
    assert.deepEqual(Object.keys(prefs.ai_settings).sort(), [
      'accessMode',
      'builtinModel',
      'confirmDestructive',
      'enabled',
      'model',
      'provider',
    ]);
  },
);

scenario(
  'Ctrl+Shift+A opens the panel; a reply shows page chips and runs none of its markup',
  () => stack?.page,
  async () => {
    const page = stack.page;
    // Still on the settings screen: the key lives in this window's memory and the keyring.
    await page.getByTestId('assistant-launcher').waitFor();
    assert.equal(
      await page.evaluate(() =>
        // The sanitiser is no sign of the panel: the editor's paste reads through it too.
        performance.getEntriesByType('resource').some((e) => /AssistantPanel|marked/i.test(e.name)),
      ),
      false,
      'the panel is not loaded before it opens',
    );
    await page.keyboard.press('Control+Shift+A');
    await panel().waitFor();
    await page.keyboard.press('Control+Shift+A');
    await panel().waitFor({ state: 'detached' });
    await page.keyboard.press('Control+Shift+A');

    standIn.script(
      'gemini',
      gemini.calls(['list_pages', {}]),
      gemini.text(
        `Created [Plan]([[page:${plan.id}]]) and [[page:${plan.id.slice(0, 4)}ffff-0000]].\n\n<script>window.__pwned = 1</script><img src="x" onerror="window.__pwned = 2"><a href="javascript:window.__pwned=3">x</a>`,
      ),
    );
    await say('Make a plan');
    const chips = lastAssistant().locator('[data-page-id]');
    await chips.first().waitFor();
    assert.deepEqual(await chips.allTextContents(), ['🗺️ Plan', `[page] Untitled #${plan.id.slice(0, 4)}`]);
    assert.deepEqual(await lastAssistant().getByTestId('tool-chip').allTextContents(), ['Listing pages']);
    assert.deepEqual(
      standIn.requests.filter((r) => r.route === 'gemini').map((r) => r.refusal),
      [null, null, null],
      'the connection test and both requests of the turn are taken',
    );
    assert.equal(await lastAssistant().locator('script, img, a[href^="javascript"]').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await chips.first().click();
    await page.waitForURL(`**/app/page/${plan.id}`);
  },
);

scenario(
  'a destructive action waits: Cancel sends nothing, Confirm deletes',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const doomed = await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Old notes' });
    const deletes = () =>
      serviceRequests.filter((r) => r.method === 'DELETE' && r.url.endsWith(`/api/v1/pages/${doomed.id}`));
    standIn.script('gemini', gemini.calls(['delete_page', { page_id: doomed.id }]));
    await say('Delete the old notes');
    await page.getByTestId('cancel-action').click();
    await lastAssistant().getByText('Action cancelled. Is there anything else I can help with?').waitFor();
    assert.equal(deletes().length, 0);
    assert.equal(await page.getByTestId('confirm-action').count(), 0);

    standIn.script('gemini', gemini.calls(['delete_page', { page_id: doomed.id }]), gemini.text('Deleted it.'));
    await say('Delete the old notes, really');
    await page.getByTestId('confirm-action').click();
    await lastAssistant().getByText('Deleted it.').waitFor();
    assert.ok(deletes().length >= 1);
    assert.equal(
      (await service.call('GET', `/api/v1/workspaces/${workspace.id}/pages`)).some((p) => p.id === doomed.id),
      false,
    );
  },
);

scenario(
  'a rate limit shows the notice with other models to switch to',
  () => stack?.page,
  async () => {
    const page = stack.page;
    standIn.script('gemini', { status: 429, body: { error: { message: 'Quota exceeded, retry in 7.2s' } } });
    await say('Hello again');
    const notice = lastAssistant().getByTestId('rate-limit-notice');
    await notice.waitFor();
    const text = await notice.innerText();
    assert.match(text, /Rate limit reached/);
    assert.match(
      text,
      /The model gemini-2\.5-flash has hit its free-tier limit\. You can retry in ~8s, or try switching to another model:/,
    );
    await notice.getByRole('button', { name: 'Flash Lite' }).click();
    await lastAssistant().getByText('Switched to').waitFor();

    standIn.script('gemini', gemini.text('Hello, here I am.'));
    await say('Hello once more');
    await lastAssistant().getByText('Hello, here I am.').waitFor();
    const sent = standIn.requests.at(-1);
    assert.equal(sent.refusal, null);
    assert.equal(sent.path, '/v1beta/models/gemini-3.1-flash-lite:generateContent');
  },
);

scenario(
  'instance-provided mode asks for consent before any message leaves',
  () => stack?.page,
  async () => {
    const page = stack.page;
    await page.goto(`${stack.devhost.url}/app/settings`);
    await page.getByTestId('settings-tab-ai').click();
    await page.getByTestId('access-mode-builtin').click();
    // The service holds the choice before the window reloads, or its older settings would come back.
    await waitFor(
      'the mode on the service',
      async () => (await service.call('GET', '/api/v1/me/preferences')).ai_settings?.accessMode === 'builtin',
    );
    await page.goto(`${stack.devhost.url}/app`);
    await page.getByTestId('assistant-launcher').waitFor();
    await page.keyboard.press('Control+Shift+A');
    await page.getByTestId('consent-box').waitFor();
    assert.equal(await input().count(), 0);
    const chats = () => standIn.requests.filter((r) => r.route === 'service').length;
    const before = chats();
    await page.getByTestId('consent-accept').click();
    await input().waitFor();
    assert.equal((await service.call('GET', '/api/v1/ai/consent')).consented, true);
    assert.equal(chats(), before);

    standIn.script('service', serviceReply.error(429, 'daily_limit_exceeded'));
    await say('One more thing');
    const notice = lastAssistant().getByTestId('rate-limit-notice');
    await notice.waitFor();
    assert.match(await notice.innerText(), /Credit limit reached/);
  },
);

scenario(
  'database tools fill an open database view, which reloads',
  () => stack?.page,
  async () => {
    const page = stack.page;
    const db = await service.call('POST', `/api/v1/workspaces/${workspace.id}/databases`, { title: 'Tracker' });
    const task = await service.call('POST', `/api/v1/databases/${db.id}/properties`, { name: 'Task', type: 'text' });
    await page.goto(`${stack.devhost.url}/app/page/${db.page_id}`);
    await page.getByTestId('database-container').waitFor();
    await page.getByTestId('assistant-launcher').waitFor();
    await page.keyboard.press('Control+Shift+A');
    await input().waitFor();
    standIn.script(
      'service',
      serviceReply.calls([
        {
          name: 'add_database_property',
          arguments: {
            database_id: db.id,
            name: 'Status',
            type: 'select',
            options: [{ label: 'Todo' }, { label: 'Done' }],
          },
        },
        {
          name: 'batch_add_database_rows',
          arguments: {
            database_id: db.id,
            column_names: ['Task', 'Status'],
            data: 'Write spec | done\nShip it | todo',
          },
        },
        {
          name: 'create_database_view',
          arguments: {
            database_id: db.id,
            name: 'Finished',
            type: 'table',
            config: { filters: [{ property: 'Status', operator: 'is', value: 'Done' }] },
          },
        },
      ]),
      serviceReply.text('Your tracker is ready.'),
    );
    await say('Build my tracker');
    await lastAssistant().getByText('Your tracker is ready.').waitFor();
    assert.equal(await lastAssistant().getByTestId('tool-chip').count(), 3);
    await page.getByText('Write spec').waitFor();
    await page.getByText('Ship it').waitFor();
    await page.getByTestId('view-tab').filter({ hasText: 'Finished' }).waitFor();
    const views = await service.call('GET', `/api/v1/databases/${db.id}/views`);
    const status = (await service.call('GET', `/api/v1/databases/${db.id}/properties`)).find(
      (p) => p.name === 'Status',
    );
    const done = status.config.options.find((o) => o.label === 'Done').id;
    assert.deepEqual(views.find((v) => v.name === 'Finished').config.filters, [
      { property_id: status.id, operator: 'equals', value: done },
    ]);
    assert.ok(task.id);
  },
);

scenario(
  'a long error wraps in its bubble; a provider that takes the message and never answers ends the turn with a message, and the panel goes on',
  () => stack?.page,
  async () => {
    const page = stack.page;
    // The page's own clock, so that the two minutes the provider is given pass at once.
    await page.clock.install();
    await page.goto(`${stack.devhost.url}/app`);
    await page.getByTestId('assistant-launcher').waitFor();
    await page.keyboard.press('Control+Shift+A');
    await input().waitFor();

    // A provider's error path is one long word; it wraps inside the bubble.
    const path = 'GenerateContentRequest.tools[0].function_declarations[18].parameters.properties[cells].properties';
    standIn.script('service', serviceReply.error(400, `* ${path}: should be non-empty for OBJECT type`));
    await say('Add a row');
    const bubble = lastAssistant().getByTestId('assistant-markdown');
    await bubble.getByText(path, { exact: false }).waitFor();
    const [inner, outer] = [await bubble.boundingBox(), await panel().boundingBox()];
    assert.ok(inner.x + inner.width <= outer.x + outer.width, 'the error text stays inside the panel');
    assert.equal(await bubble.evaluate((e) => e.scrollWidth <= e.clientWidth), true, 'nothing runs past the bubble');

    standIn.script('service', hang);
    await say('Are you there?');
    await page.getByTestId('assistant-busy').waitFor();
    await waitFor('the request taken', () => standIn.hanging > 0);
    await page.clock.fastForward('02:01');
    await lastAssistant()
      .getByText('❌ Error: The AI provider did not answer within 120 seconds. Try again, or switch to another model.')
      .waitFor();
    await page.getByTestId('assistant-busy').waitFor({ state: 'detached' });

    standIn.script('service', serviceReply.text('Yes, back now.'));
    await say('Again?');
    await lastAssistant().getByText('Yes, back now.').waitFor();
  },
);
