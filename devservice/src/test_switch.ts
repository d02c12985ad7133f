// Test-only controls (OMBRY_DEV_TEST=1): fault injection per route, a request log, a clock that
// moves forward on request and a data reset.
import fs from "node:fs";
import path from "node:path";
import type { Duplex } from "node:stream";
import type { FastifyInstance, FastifyReply, FastifyRequest } from "fastify";
import type { Ctx } from "./context.js";
import { clearAllData } from "./db/database.js";
import { badRequest } from "./http/errors.js";
import { bodyObject, newId, optionalNumber, optionalString } from "./util.js";

export interface Fault {
  id: string;
  method: string | null;
  /** Exact path, or a prefix when it ends with "*". */
  path: string;
  status: number | null;
  body: unknown;
  html: string | null;
  delay_ms: number;
  drop: boolean;
  /** How many more requests it applies to; null = until removed. */
  remaining: number | null;
}

export interface LoggedRequest {
  at: string;
  method: string;
  path: string;
  query: string;
  status: number;
  duration_ms: number;
}

const TEST_PREFIX = "/__test/";
const LOG_LIMIT = 5000;

export function faultMatches(fault: Fault, method: string, urlPath: string): boolean {
  if (fault.method && fault.method !== method.toUpperCase()) return false;
  return fault.path.endsWith("*") ? urlPath.startsWith(fault.path.slice(0, -1)) : urlPath === fault.path;
}

function readFault(body: ReturnType<typeof bodyObject>): Fault {
  const p = optionalString(body, "path");
  if (!p || !p.startsWith("/")) throw badRequest("path must start with /");
  const status = optionalNumber(body, "status");
  if (status !== undefined && (!Number.isInteger(status) || status < 100 || status > 599))
    throw badRequest("status must be an HTTP status");
  const times = optionalNumber(body, "times");
  return {
    id: newId(),
    method: optionalString(body, "method")?.toUpperCase() ?? null,
    path: p,
    status: status ?? null,
    body: body.body === undefined ? null : body.body,
    html: optionalString(body, "html") ?? null,
    delay_ms: Math.max(0, Math.min(optionalNumber(body, "delay_ms") ?? 0, 120_000)),
    drop: body.drop === true,
    remaining: times === undefined ? null : Math.max(1, Math.floor(times)),
  };
}

export interface TestSwitch {
  /** Applies the faults of a WebSocket upgrade (delay, drop, status); false when it must not go on. */
  beforeUpgrade(urlPath: string, socket: Duplex): Promise<boolean>;
}

export function installTestSwitch(app: FastifyInstance, ctx: Ctx, onReset: () => void): TestSwitch {
  let faults: Fault[] = [];
  let log: LoggedRequest[] = [];
  // The service's clock can be moved forward, for what it does per interval (version snapshots).
  const realNow = ctx.now;
  let clockOffsetMs = 0;
  ctx.now = () => new Date(realNow().getTime() + clockOffsetMs);
  ctx.nowIso = () => ctx.now().toISOString();

  const pathOf = (request: FastifyRequest) => request.url.split("?")[0]!;

  /** The fault for a request, counted, after its delay. */
  const takeFault = async (method: string, urlPath: string): Promise<Fault | undefined> => {
    const fault = faults.find((f) => faultMatches(f, method, urlPath));
    if (!fault) return undefined;
    if (fault.remaining !== null && --fault.remaining <= 0) faults = faults.filter((f) => f !== fault);
    if (fault.delay_ms > 0) await new Promise((r) => setTimeout(r, fault.delay_ms));
    return fault;
  };

  app.addHook("onRequest", async (request: FastifyRequest, reply: FastifyReply) => {
    const urlPath = pathOf(request);
    if (request.method === "OPTIONS" || urlPath.startsWith(TEST_PREFIX)) return;
    const fault = await takeFault(request.method, urlPath);
    if (!fault) return;
    if (fault.drop) {
      reply.hijack();
      request.raw.socket.destroy();
      return;
    }
    if (fault.html !== null)
      return reply
        .code(fault.status ?? 502)
        .type("text/html; charset=utf-8")
        .send(fault.html);
    if (fault.status !== null)
      return reply.code(fault.status).send(fault.body ?? { error: `Injected fault (${fault.status})` });
  });

  app.addHook("onResponse", async (request, reply) => {
    const urlPath = pathOf(request);
    if (urlPath.startsWith(TEST_PREFIX)) return;
    const q = request.url.indexOf("?");
    log.push({
      at: ctx.nowIso(),
      method: request.method,
      path: urlPath,
      query: q >= 0 ? request.url.slice(q + 1) : "",
      status: reply.statusCode,
      duration_ms: Math.round(reply.elapsedTime),
    });
    if (log.length > LOG_LIMIT) log = log.slice(-LOG_LIMIT);
  });

  const open = { config: { public: true } };
  app.get("/__test/faults", open, async () => faults);
  app.post("/__test/faults", open, async (request, reply) => {
    const fault = readFault(bodyObject(request.body));
    faults.push(fault);
    reply.code(201);
    return fault;
  });
  app.delete<{ Params: { id: string } }>("/__test/faults/:id", open, async (request, reply) => {
    faults = faults.filter((f) => f.id !== request.params.id);
    return reply.code(204).send();
  });
  app.delete("/__test/faults", open, async (_request, reply) => {
    faults = [];
    return reply.code(204).send();
  });
  app.get("/__test/requests", open, async () => log);
  app.delete("/__test/requests", open, async (_request, reply) => {
    log = [];
    return reply.code(204).send();
  });
  app.get("/__test/outbox", open, async () => ctx.outbox.messages());
  app.post("/__test/clock", open, async (request) => {
    const advance = optionalNumber(bodyObject(request.body), "advance_ms");
    if (advance === undefined || !Number.isFinite(advance) || advance < 0)
      throw badRequest("advance_ms must be a number of milliseconds, not negative");
    clockOffsetMs += advance;
    return { now: ctx.nowIso() };
  });
  app.post("/__test/reset", open, async (_request, reply) => {
    faults = [];
    clockOffsetMs = 0;
    log = [];
    onReset();
    clearAllData(ctx.db);
    for (const name of fs.readdirSync(ctx.filesDir))
      fs.rmSync(path.join(ctx.filesDir, name), { force: true, recursive: true });
    ctx.outbox.clear();
    return reply.code(204).send();
  });

  return {
    async beforeUpgrade(urlPath, socket) {
      const fault = await takeFault("GET", urlPath);
      if (socket.destroyed) return false;
      if (fault?.drop) {
        socket.destroy();
        return false;
      }
      if (fault && (fault.status !== null || fault.html !== null)) {
        socket.end(`HTTP/1.1 ${fault.status ?? 502} Injected fault\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
        return false;
      }
      return true;
    },
  };
}
