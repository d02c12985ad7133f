// A collaborator's presence in the real program window (ombry-desktop-test under WebKitWebDriver,
// Xvfb) against the development service: a second client on the page moves its caret once a
// second, as someone typing does, and the window shows its avatar with the pulsing ring.
// Usage: node --test presence_ring.window.mjs, OMBRY_DESKTOP = the test build.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { joinAsCollaborator } from '../support/collaborator.mjs';
import { ServiceClient } from '../support/service.mjs';
import { waitFor } from './webdriver.mjs';
import { keepPng, windowTest as windowCase } from './window_cases.mjs';
import { openSignedInWindow, startWindowService } from './window_service.mjs';

const binary = process.env.OMBRY_DESKTOP;
const EMAIL = 'ring-window@example.test';
const PASSWORD = 'Sturdy-Passw0rd-ring';
const PEER = { name: 'Peer Typist', color: '#0ea5e9' };
const ACT_EVERY_MS = 1000;

let service;
let client;
let workspace;
let home;
let driver;
let session;
let peer;
let acting;

before(async () => {
  assert.ok(binary, 'OMBRY_DESKTOP must name the program');
  service = await startWindowService('ring');
  client = new ServiceClient(service.url);
  await client.register(EMAIL, PASSWORD);
  [workspace] = await client.call('GET', '/api/v1/workspaces');
  ({ home, driver, session } = await openSignedInWindow(binary, service, EMAIL, PASSWORD));
});

after(async () => {
  clearInterval(acting);
  peer?.stop();
  await session?.end().catch(() => {});
  await driver?.stop();
  await service?.stop();
  await home?.removeWhenReleased();
});

const windowTest = (name, body) => windowCase(name, body, { shoot: () => session.screenshot() });

// Each change of the ring redraws the whole window in this engine without a GPU, and the ring
// pulses for as long as the collaborator keeps typing: it may step a few times a second, never
// change at the display's rate.
windowTest('while a collaborator types, the ring pulses in three steps, with no fade between them', async () => {
  const page = await client.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, {
    title: 'Shared notes',
    content: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Written together.' }] }] },
  });
  await session.navigate(`ombry://localhost/app/page/${page.id}`);
  await waitFor(
    'the page with its words',
    () =>
      session.execute(
        `return !!document.querySelector('[data-testid="editor"] .ProseMirror[contenteditable="true"]')?.textContent.includes('Written together.')`,
      ),
    30000,
  );
  peer = await joinAsCollaborator(service.url, page.id, client.token, PEER);
  peer.act();
  acting = setInterval(() => peer.act(), ACT_EVERY_MS);
  await waitFor(
    "the collaborator's ring",
    () =>
      session.execute(
        `return [...document.querySelectorAll('[data-testid="collaborator-avatar"]')].some((a) => a.title === arguments[0] + ' (active)' && a.querySelector('[data-testid="collaborator-ring"]'))`,
        [PEER.name],
      ),
    30000,
  );
  keepPng('presence-ring', await session.screenshot());
  const { levels, missing } = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
    const seen = new Set();
    let missing = 0;
    const started = performance.now();
    // Three cycles of the ring, sampled far more often than it may change.
    const sample = () => {
      const avatar = [...document.querySelectorAll('[data-testid="collaborator-avatar"]')].find((a) => a.title.startsWith(arguments[0]));
      const ring = avatar?.querySelector('[data-testid="collaborator-ring"]');
      if (ring) {
        const style = getComputedStyle(ring);
        seen.add(style.opacity + ' ' + style.transform);
      } else ++missing;
      if (performance.now() - started < 3000) setTimeout(sample, 20);
      else done({ levels: [...seen].sort(), missing });
    };
    sample();`,
    [PEER.name],
  );
  assert.equal(missing, 0, 'the ring stays while the collaborator keeps acting');
  // Drawn, spread to one and a half times at half strength, spread to twice its size and gone.
  assert.deepEqual(levels, [
    '0 matrix(2, 0, 0, 2, 0, 0)',
    '0.5 matrix(1.5, 0, 0, 1.5, 0, 0)',
    '1 matrix(1, 0, 0, 1, 0, 0)',
  ]);
});
