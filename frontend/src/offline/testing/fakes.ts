// Test doubles: a native bridge answering from handlers, and a fetch answering from routes.
import type { NativeBridge } from '../../native/bridge';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends NativeBridge {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  names(): string[];
  handlers: Record<string, Handler>;
}

export function fakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const bridge: FakeBridge = {
    calls: [],
    handlers,
    names: () => bridge.calls.map((c) => c.name),
    async invoke(name, args) {
      bridge.calls.push({ name, args });
      const handler = bridge.handlers[name];
      if (!handler) throw `Command ${name} not found`;
      return handler(args);
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    emit(event, payload) {
      listeners.get(event)?.forEach((h) => h(payload));
    },
  };
  return bridge;
}

export interface Sent {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

export type Route = (sent: Sent) => Response | Promise<Response>;

export function jsonReply(status: number, body: unknown): Response {
  return new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

/**
 * A fetch that answers "METHOD /path" (query included) from routes; unknown routes fail like a
 * refused connection.
 */
export function fakeFetch(routes: Record<string, Route>, base = 'http://svc.test') {
  const sent: Sent[] = [];
  const fetchFn = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const url = String(input);
    const path = url.startsWith(base) ? url.slice(base.length) : url;
    const method = init.method ?? 'GET';
    const headers = { ...(init.headers as Record<string, string> | undefined) };
    let body: unknown = init.body;
    if (typeof body === 'string') {
      try {
        body = JSON.parse(body);
      } catch {
        // leave as text
      }
    }
    const entry = { method, path, headers, body };
    sent.push(entry);
    const route = routes[`${method} ${path}`] ?? routes[`${method} ${path.split('?')[0]}`];
    if (!route) throw new TypeError('Failed to fetch');
    return route(entry);
  };
  return { fetch: fetchFn, sent, base };
}
