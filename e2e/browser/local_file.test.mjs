// A cached file is shown through the local file URL the devhost serves (/__local/<id>), and the
// devhost answers only requests addressed to its own loopback origin, local files included.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { after, before } from 'node:test';
import { TWO_PIXEL_PNG } from '../support/content.mjs';
import { invokeNative } from '../support/native.mjs';
import { scenario } from '../support/scenario.mjs';
import { startStack } from '../support/stack.mjs';

let stack;

before(async () => {
  stack = await startStack();
  await stack.page.goto(`${stack.devhost.url}/login`);
});

after(async () => {
  await stack?.stop();
});

scenario(
  'a cached image is shown through its local file URL',
  () => stack?.page,
  async () => {
    const { page } = stack;
    await invokeNative(page, 'cache_file_data', {
      file_id: 'file-e2e-1',
      data_base64: TWO_PIXEL_PNG.toString('base64'),
      filename: 'dot.png',
      content_type: 'image/png',
      server_url: 'http://localhost:8080/api/v1/files/file-e2e-1',
    });
    const shown = await page.evaluate(async (url) => {
      const img = document.createElement('img');
      img.src = url;
      document.body.append(img);
      await img.decode();
      const response = await fetch(url);
      return { width: img.naturalWidth, height: img.naturalHeight, type: response.headers.get('content-type') };
    }, `${stack.devhost.url}/__local/file-e2e-1`);
    assert.deepEqual(shown, { width: 2, height: 1, type: 'image/png' });

    const missing = await page.evaluate(
      async (url) => (await fetch(url)).status,
      `${stack.devhost.url}/__local/no-such-file`,
    );
    assert.equal(missing, 404);
  },
);

function rawRequest(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(url, { method, headers }, (response) => {
      let text = '';
      response
        .setEncoding('utf8')
        .on('data', (chunk) => (text += chunk))
        .on('end', () => resolve({ status: response.statusCode, headers: response.headers, text }));
    });
    req.once('error', reject);
    req.end(body);
  });
}

scenario(
  'the devhost refuses other hosts and other origins',
  () => stack?.page,
  async () => {
    const base = stack.devhost.url;
    const port = new URL(base).port;
    await invokeNative(stack.page, 'cache_file_data', {
      file_id: 'file-e2e-2',
      data_base64: Buffer.from('<script>alert(1)</script>').toString('base64'),
      filename: 'page.html',
      content_type: 'text/html',
      server_url: '',
    });
    const invoke = JSON.stringify({ name: 'get_sync_queue_count', args: {} });
    const cases = [
      { what: 'own host', url: `${base}/`, status: 200 },
      { what: 'localhost', url: `${base}/`, headers: { host: `localhost:${port}` }, status: 200 },
      { what: 'a rebound name', url: `${base}/`, headers: { host: `example.test:${port}` }, status: 403 },
      { what: 'another port', url: `${base}/`, headers: { host: `127.0.0.1:1` }, status: 403 },
      {
        what: 'a command from the page',
        url: `${base}/__bridge/invoke`,
        method: 'POST',
        headers: { origin: base },
        body: invoke,
        status: 200,
        text: '{"ok":0}',
      },
      {
        what: 'a command from another site',
        url: `${base}/__bridge/invoke`,
        method: 'POST',
        headers: { origin: 'http://example.test' },
        body: invoke,
        status: 403,
      },
      {
        what: 'a command from another loopback port',
        url: `${base}/__bridge/invoke`,
        method: 'POST',
        headers: { origin: 'http://127.0.0.1:1' },
        body: invoke,
        status: 403,
      },
      {
        what: 'events for another site',
        url: `${base}/__bridge/events`,
        headers: { origin: 'http://example.test' },
        status: 403,
      },
      { what: 'a malformed command', url: `${base}/__bridge/invoke`, method: 'POST', body: '{"args":{}}', status: 400 },
      {
        what: 'an unknown command',
        url: `${base}/__bridge/invoke`,
        method: 'POST',
        body: '{"name":"nope"}',
        status: 200,
        text: '{"error":"Command nope not found"}',
      },
      {
        what: 'a local file for the page',
        url: `${base}/__local/file-e2e-2`,
        headers: { origin: base },
        status: 200,
        sandboxed: true,
      },
      { what: 'a local file without an origin', url: `${base}/__local/file-e2e-2`, status: 200, sandboxed: true },
      {
        what: 'a local file for another site',
        url: `${base}/__local/file-e2e-2`,
        headers: { origin: 'http://example.test' },
        status: 404,
        text: 'not found',
      },
      {
        what: 'a local file for an opaque origin',
        url: `${base}/__local/file-e2e-2`,
        headers: { origin: 'null' },
        status: 404,
        text: 'not found',
      },
      {
        what: "a local file for the window's origin",
        url: `${base}/__local/file-e2e-2`,
        headers: { origin: 'ombry://localhost' },
        status: 404,
      },
    ];
    for (const c of cases) {
      const answer = await rawRequest(c.url, c);
      assert.equal(answer.status, c.status, c.what);
      if (c.text) assert.equal(answer.text, c.text, c.what);
      if (c.sandboxed) {
        assert.equal(answer.headers['content-security-policy'], 'sandbox', c.what);
        assert.equal(answer.headers['access-control-allow-origin'], undefined, c.what);
      }
    }
  },
);
