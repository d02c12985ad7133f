// Node-side pieces for collaboration tests: a WebSocket for the provider, a bare socket service on
// 127.0.0.1 and account set-up.
import fs from 'node:fs';
import path from 'node:path';
import WebSocket, { WebSocketServer } from 'ws';
import { devserviceDir } from '../../offline/testing/nodeHarness.mjs';

export const WebSocketPolyfill = WebSocket;

/**
 * A socket service on 127.0.0.1 that sends `greeting` to each connection and then only does what
 * the test tells its peers to do. `port`: where a service that went away comes back (0: any).
 */
export async function startSocketService(greeting, port = 0) {
  const server = new WebSocketServer({ host: '127.0.0.1', port });
  await new Promise((resolve) => server.once('listening', resolve));
  const peers = [];
  server.on('connection', (peer) => {
    peers.push(peer);
    peer.send(greeting);
  });
  return {
    url: `ws://127.0.0.1:${server.address().port}`,
    port: server.address().port,
    peers,
    stop: () => {
      for (const peer of peers) peer.terminate();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

export async function signUp(baseUrl, email, name) {
  const post = async (path, body, token) => {
    const res = await fetch(`${baseUrl}${path}`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: JSON.stringify(body),
    });
    if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
    return res.json();
  };
  const reg = await post('/api/v1/auth/register', { email, password: 'correct horse', name, accept_terms: true });
  const token = reg.access_token;
  const workspaces = await (
    await fetch(`${baseUrl}/api/v1/workspaces`, { headers: { authorization: `Bearer ${token}` } })
  ).json();
  const workspaceId = workspaces[0].id;
  return {
    token,
    refresh: reg.refresh_token,
    userId: reg.user.id,
    workspaceId,
    createPage: async (title) => (await post(`/api/v1/workspaces/${workspaceId}/pages`, { title }, token)).id,
  };
}

export function devserviceBuilt() {
  return fs.existsSync(path.join(devserviceDir(), 'dist', 'src', 'main.js'));
}
