// Test support: a stand-in for the model providers on 127.0.0.1. It answers Gemini's
// generateContent, chat completions and the service's ai/chat from a per-test script of replies,
// and records every request. Gemini and chat completions first refuse what the real services
// refuse, with their error bodies; a refused request uses up no scripted reply. Any route can be
// told to hang: the request is taken and never answered.
import http from 'node:http';
import { asAnswered, chatRefusal } from './chatRules.mjs';
import { geminiRefusal } from './geminiRules.mjs';

const REFUSALS = { gemini: geminiRefusal, chat: chatRefusal, service: () => null };

function routeOf(path) {
  if (/^\/v1beta\/models\/[^/]+:generateContent$/.test(path)) return 'gemini';
  if (path === '/chat/completions') return 'chat';
  if (path === '/api/v1/ai/chat') return 'service';
  return null;
}

export async function startProviderStandIn() {
  const queues = new Map();
  const fallback = new Map();
  const requests = [];
  const hanging = new Set();

  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const url = new URL(req.url ?? '/', 'http://127.0.0.1');
      const route = routeOf(decodeURIComponent(url.pathname));
      if (!route) {
        res.writeHead(404, { 'Content-Type': 'application/json' }).end(JSON.stringify({ error: 'no such route' }));
        return;
      }
      const text = Buffer.concat(chunks).toString('utf8');
      let body = {};
      try {
        body = text ? JSON.parse(text) : {};
      } catch {
        body = { unparsable: text };
      }
      const path = decodeURIComponent(url.pathname);
      const refusal = REFUSALS[route]({ path, query: url.searchParams, headers: req.headers, text });
      requests.push({
        route,
        method: req.method ?? '',
        path,
        query: url.searchParams,
        headers: req.headers,
        body,
        refusal,
      });
      const scripted = refusal ??
        queues.get(route)?.shift() ??
        fallback.get(route) ?? { status: 500, body: { error: { message: `nothing scripted for ${route}` } } };
      const answer = route === 'chat' && !refusal ? asAnswered(scripted, text) : scripted;
      if (answer.hang) {
        hanging.add(res);
        res.on('close', () => hanging.delete(res));
        return;
      }
      res.writeHead(answer.status ?? 200, { 'Content-Type': 'application/json' });
      res.end(answer.text ?? JSON.stringify(answer.body ?? {}));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();

  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    script(route, ...answers) {
      queues.set(route, [...(queues.get(route) ?? []), ...answers]);
    },
    always(route, answer) {
      fallback.set(route, answer);
    },
    /** Requests taken and not answered yet. */
    get hanging() {
      return hanging.size;
    },
    reset() {
      queues.clear();
      fallback.clear();
      requests.length = 0;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

/** An answer that never comes: the request is taken and left open. */
export const hang = { hang: true };

// Reply bodies in each provider's shape.

let signatures = 0;

export const gemini = {
  parts: (...parts) => ({ body: { candidates: [{ content: { role: 'model', parts }, finishReason: 'STOP' }] } }),
  text: (text) => gemini.parts({ text }),
  // As the thinking models answer: the first call of a step carries a signature that must come back.
  calls: (...calls) =>
    gemini.parts(
      ...calls.map(([name, args], i) => ({
        functionCall: { name, args },
        ...(i === 0 ? { thoughtSignature: `c2lnbmF0dXJl${++signatures}` } : {}),
      })),
    ),
};

function completion(message) {
  return {
    id: 'chatcmpl-test',
    object: 'chat.completion',
    choices: [{ index: 0, message, finish_reason: message.tool_calls ? 'tool_calls' : 'stop' }],
  };
}

function chatMessage(content, calls, reasoning) {
  const message = { role: 'assistant', content };
  if (calls.length > 0) {
    message.tool_calls = calls.map((call, i) => ({
      id: call.id ?? `tool_${i}`,
      type: 'function',
      function: {
        name: call.name,
        arguments: typeof call.arguments === 'string' ? call.arguments : JSON.stringify(call.arguments ?? {}),
      },
    }));
  }
  if (reasoning !== undefined) message.reasoning_content = reasoning;
  return message;
}

export const chatReply = {
  text: (content, reasoning) => ({ body: completion(chatMessage(content, [], reasoning)) }),
  calls: (calls, reasoning) => ({ body: completion(chatMessage(null, calls, reasoning)) }),
};

export const serviceReply = {
  text: (content) => ({ body: { response: completion(chatMessage(content, [])), credits_used: 1 } }),
  calls: (calls) => ({ body: { response: completion(chatMessage(null, calls)), credits_used: 1 } }),
  error: (status, error) => ({ status, body: { error } }),
};
