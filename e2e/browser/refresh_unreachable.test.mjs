// The service stopped behind its proxy, which answers 503 to everything, just when the access
// token has run out: the refresh fails without a verdict on the sign-in, so the user stays
// signed in on the cached pages, and the same refresh token works once the service is back.
import assert from 'node:assert/strict';
import { createServer, request } from 'node:http';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { signIn } from '../support/app.mjs';
import { scenario } from '../support/scenario.mjs';
import { ServiceClient } from '../support/service.mjs';
import { startDevservice, startStack, waitFor } from '../support/stack.mjs';

const EMAIL = 'refresh@example.test';
const PASSWORD = 'Sturdy-Passw0rd-e2e';

let stack;
let proxy;

/** A reverse proxy on 127.0.0.1 in front of `upstream()`; 503 with its own page when that is away. */
function startProxy(upstream) {
  const seen = [];
  const server = createServer((incoming, outgoing) => {
    seen.push(`${incoming.method} ${incoming.url}`);
    const target = new URL(incoming.url, upstream());
    const forward = request(
      target,
      { method: incoming.method, headers: { ...incoming.headers, host: target.host } },
      (answer) => {
        outgoing.writeHead(answer.statusCode, answer.headers);
        answer.pipe(outgoing);
      },
    );
    forward.once('error', () => {
      outgoing.writeHead(503, {
        'content-type': 'text/html',
        'access-control-allow-origin': incoming.headers.origin ?? '*',
      });
      outgoing.end('<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>');
    });
    incoming.pipe(forward);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        seen,
        close: () => new Promise((r) => server.close(r)),
      });
    });
  });
}

before(async () => {
  stack = await startStack();
  const service = new ServiceClient(stack.service.url);
  await service.register(EMAIL, PASSWORD);
  const [workspace] = await service.call('GET', '/api/v1/workspaces');
  await service.call('POST', `/api/v1/workspaces/${workspace.id}/pages`, { title: 'Kept through the outage' });
  proxy = await startProxy(() => stack.service.url);
  stack.apiTarget = proxy.url;
});

after(async () => {
  await stack?.stop();
  await proxy?.close();
});

const tokens = (page) =>
  page.evaluate(() => ({
    access: localStorage.getItem('qv_access_token'),
    refresh: localStorage.getItem('qv_refresh_token'),
  }));

scenario(
  'a refresh answered 503 by the proxy keeps the sign-in and the cached pages',
  () => stack?.page,
  async () => {
    const { page } = stack;
    const tree = () =>
      page.getByTestId('page-tree').getByTestId('tree-row').filter({ hasText: 'Kept through the outage' });
    await signIn(stack, EMAIL, PASSWORD);
    await page.reload();
    await tree().waitFor();
    await tree().click();
    await page.waitForURL(/\/app\/page\//);
    const pageUrl = page.url();

    await stack.service.stop();
    await page.evaluate(() => localStorage.setItem('qv_token_expires_at', String(Date.now() - 60_000)));
    const before = await tokens(page);
    const refreshesBefore = proxy.seen.filter((line) => line.startsWith('POST /api/v1/auth/refresh')).length;
    await page.reload();

    await tree().waitFor();
    await waitFor(
      'the page title from the local copy',
      async () => (await page.locator('[data-testid="page-title"]').inputValue()) === 'Kept through the outage',
    );
    assert.equal(page.url(), pageUrl, 'still on the page, not sent to the sign-in');
    assert.ok(
      proxy.seen.filter((line) => line.startsWith('POST /api/v1/auth/refresh')).length > refreshesBefore,
      'a refresh was tried',
    );
    assert.deepEqual(await tokens(page), before, 'the tokens are kept');

    // The program is closed during the outage and started again once the service is back over the
    // same data: the kept refresh token still signs the user in. Closed first, because a page still
    // open when the service returns refreshes at once, and a reply cut off by the reload would leave
    // the spent token behind, which the service takes for a replay and ends the sign-in.
    await page.goto('about:blank');
    stack.service = await startDevservice(join(stack.root, 'service'));
    await page.goto(pageUrl);
    await tree().waitFor();
    await waitFor('a refreshed access token', async () => (await tokens(page)).refresh !== before.refresh);
    assert.equal(page.url(), pageUrl);
  },
);
