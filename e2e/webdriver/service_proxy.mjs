// The window's web view reaches the service under the address the application was built with; as
// its HTTP proxy (a WebDriver capability, or the test build's --web-proxy) this sends those requests, the collaboration socket
// included, to the test's own service. Anything else is refused. Loopback only.
import { createServer, request as httpRequest } from 'node:http';
import { connect } from 'node:net';

const BUILT_API_URL = process.env.OMBRY_BUILT_API_URL ?? 'http://localhost:8080';

/** Starts the proxy; `target` is the service's base URL. */
export async function startServiceProxy(target) {
  const built = new URL(BUILT_API_URL);
  const to = new URL(target);
  const builtHost = `${built.hostname}:${built.port || 80}`;
  const sockets = new Set();

  const server = createServer((incoming, outgoing) => {
    let url;
    try {
      url = new URL(incoming.url);
    } catch {
      outgoing.writeHead(400).end();
      return;
    }
    if (`${url.hostname}:${url.port || 80}` !== builtHost) {
      outgoing.writeHead(502).end();
      return;
    }
    const forwarded = httpRequest(
      {
        host: to.hostname,
        port: to.port,
        method: incoming.method,
        path: url.pathname + url.search,
        headers: { ...incoming.headers, host: to.host },
      },
      (answer) => {
        outgoing.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(outgoing);
      },
    );
    // A service that drops the connection (its fault injection) drops the window's too.
    forwarded.on('error', () => incoming.socket.destroy());
    incoming.pipe(forwarded);
  });

  // WebSockets through a proxy: a CONNECT tunnel, or the upgrade request itself in absolute form.
  const tunnel = (client, head, firstBytes) => {
    const upstream = connect(Number(to.port), to.hostname, () => {
      if (firstBytes) upstream.write(firstBytes);
      if (head?.length) upstream.write(head);
      client.pipe(upstream).pipe(client);
    });
    const close = () => {
      client.destroy();
      upstream.destroy();
    };
    upstream.on('error', close);
    client.on('error', close);
    sockets.add(client).add(upstream);
  };
  server.on('connect', (incoming, client, head) => {
    if (incoming.url !== builtHost) return client.destroy();
    client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    tunnel(client, head);
  });
  server.on('upgrade', (incoming, client, head) => {
    const url = new URL(incoming.url, BUILT_API_URL);
    const lines = [`${incoming.method} ${url.pathname + url.search} HTTP/1.1`];
    for (let i = 0; i < incoming.rawHeaders.length; i += 2) {
      const name = incoming.rawHeaders[i];
      lines.push(`${name}: ${name.toLowerCase() === 'host' ? to.host : incoming.rawHeaders[i + 1]}`);
    }
    tunnel(client, head, `${lines.join('\r\n')}\r\n\r\n`);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    /** The WebDriver `proxy` capability that sends the window's traffic here. */
    capability: { proxyType: 'manual', httpProxy: `127.0.0.1:${server.address().port}` },
    /** The same proxy as the address the test build's --web-proxy takes. */
    url: `http://127.0.0.1:${server.address().port}`,
    stop: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(resolve);
      }),
  };
}
