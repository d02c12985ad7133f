// Builds the service: database, HTTP routes, CORS, authentication, collaboration and test switch.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import Fastify, { type FastifyInstance } from "fastify";
import cors from "@fastify/cors";
import multipart from "@fastify/multipart";
import type { Config } from "./config.js";
import { openDatabase, type Db } from "./db/database.js";
import { AccessTokens, loadTokenKey } from "./auth/access_tokens.js";
import { Outbox } from "./outbox.js";
import { authFromAuthorization, type Ctx } from "./context.js";
import { HttpError } from "./http/errors.js";
import { createCollab, type Collab } from "./collab.js";
import { installTestSwitch, type TestSwitch } from "./test_switch.js";
import { purgeTrashedPages } from "./trash.js";
import { purgeExpiredTokens } from "./db/sessions.js";
import { registerHealthRoutes } from "./routes/health.js";
import { registerAuthRoutes } from "./routes/auth.js";
import { registerOAuthRoutes } from "./routes/oauth.js";
import { registerMeRoutes } from "./routes/me.js";
import { registerWorkspaceRoutes } from "./routes/workspaces.js";
import { registerInvitationRoutes } from "./routes/invitations.js";
import { registerPageRoutes } from "./routes/pages.js";
import { registerVersionRoutes } from "./routes/versions.js";
import { registerShareRoutes } from "./routes/shares.js";
import { registerSharedRoutes } from "./routes/shared.js";
import { registerFavoriteRoutes } from "./routes/favorites.js";
import { registerCommentRoutes } from "./routes/comments.js";
import { registerNotificationRoutes } from "./routes/notifications.js";
import { registerFileRoutes } from "./routes/files.js";
import { registerDatabaseRoutes } from "./routes/databases.js";
import { registerAdminRoutes } from "./routes/admin.js";
import { registerAiRoutes } from "./routes/ai.js";

export interface Service {
  app: FastifyInstance;
  db: Db;
  ctx: Ctx;
  /** Starts listening; resolves with the HTTP port and the collaboration URL path or port. */
  listen(): Promise<{ port: number; collabPort: number }>;
  close(): Promise<void>;
}

const HOURLY = 3600_000;

/** The app's own origin and the test devhost (loopback, any port). */
export function originAllowed(origin: string | undefined): boolean {
  if (!origin) return true;
  if (origin === "ombry://localhost") return true;
  return /^https?:\/\/(localhost|127\.0\.0\.1)(:\d{1,5})?$/.test(origin);
}

/** Path segments "." and ".." (also percent-encoded) never reach a route. */
export function hasDotSegment(rawUrl: string): boolean {
  const p = rawUrl.split("?")[0]!;
  return p.split("/").some((seg) => {
    let decoded = seg;
    try {
      decoded = decodeURIComponent(seg);
    } catch {
      return true;
    }
    return decoded === "." || decoded === ".." || decoded.includes("/") || decoded.includes("\\");
  });
}

export function buildService(config: Config): Service {
  fs.mkdirSync(config.dataDir, { recursive: true });
  const filesDir = path.join(config.dataDir, "files");
  fs.mkdirSync(filesDir, { recursive: true });
  const db = openDatabase(config.dataDir);
  let collab: Collab | undefined;
  const ctx: Ctx = {
    db,
    config,
    tokens: new AccessTokens(loadTokenKey(config.dataDir, config.tokenSecret), config.accessTokenTtl),
    outbox: new Outbox(config.dataDir),
    filesDir,
    now: config.now,
    nowIso: () => config.now().toISOString(),
    resetCollabDocument: (pageId) => collab?.resetDocument(pageId),
    accessChanged: () => collab?.recheckAccess(),
  };
  collab = createCollab(ctx);
  let testSwitch: TestSwitch | undefined;

  const app = Fastify({
    logger: config.logRequests ? { level: "info" } : false,
    bodyLimit: 16 * 1024 * 1024,
    forceCloseConnections: true,
    routerOptions: { ignoreTrailingSlash: true },
  });

  // Clients send Content-Type: application/json on every call, bodiless POSTs and DELETEs included.
  app.removeContentTypeParser("application/json");
  app.addContentTypeParser("application/json", { parseAs: "string" }, (_request, body, done) => {
    const text = (body as string).trim();
    if (text === "") return done(null, undefined);
    try {
      done(null, JSON.parse(text));
    } catch {
      done(new HttpError(400, "Request body is not valid JSON"), undefined);
    }
  });
  app.addContentTypeParser("application/x-www-form-urlencoded", { parseAs: "string" }, (_request, body, done) => {
    done(null, Object.fromEntries(new URLSearchParams(body as string)));
  });

  app.register(cors, {
    origin: (origin, cb) => cb(null, originAllowed(origin)),
    methods: ["GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"],
    allowedHeaders: ["Authorization", "Content-Type"],
    exposedHeaders: ["Content-Disposition"],
    maxAge: 600,
  });
  app.register(multipart, { limits: { fileSize: config.maxUploadBytes, files: 1 } });

  app.setErrorHandler((error, request, reply) => {
    if (error instanceof HttpError) return reply.code(error.status).send({ error: error.message });
    const status = (error as { statusCode?: number }).statusCode;
    if (status && status >= 400 && status < 500) return reply.code(status).send({ error: (error as Error).message });
    request.log.error(error);
    if (!config.logRequests) console.error(error);
    return reply.code(500).send({ error: "Internal server error" });
  });
  app.setNotFoundHandler((_request, reply) => reply.code(404).send({ error: "Not found" }));

  app.addHook("onRequest", async (request, reply) => {
    if (hasDotSegment(request.raw.url ?? "")) return reply.code(400).send({ error: "Invalid path" });
  });

  app.register(async (api) => {
    api.addHook("onRequest", async (request, reply) => {
      const auth = authFromAuthorization(ctx, request.headers.authorization);
      request.user = auth?.user ?? null;
      request.sessionId = auth?.sessionId ?? null;
      if (request.method === "OPTIONS" || request.routeOptions.config.public) return;
      if (!request.user) return reply.code(401).send({ error: "Unauthorized" });
    });
    if (config.testMode) testSwitch = installTestSwitch(api, ctx, () => collab?.resetAll());
    for (const register of [
      registerHealthRoutes,
      registerAuthRoutes,
      registerOAuthRoutes,
      registerMeRoutes,
      registerWorkspaceRoutes,
      registerInvitationRoutes,
      registerPageRoutes,
      registerVersionRoutes,
      registerShareRoutes,
      registerSharedRoutes,
      registerFavoriteRoutes,
      registerCommentRoutes,
      registerNotificationRoutes,
      registerFileRoutes,
      registerDatabaseRoutes,
      registerAdminRoutes,
      registerAiRoutes,
    ]) {
      register(api, ctx);
    }
  });

  const housekeeping = () => {
    purgeTrashedPages(ctx);
    purgeExpiredTokens(db, ctx.nowIso());
  };
  let timer: NodeJS.Timeout | undefined;
  let collabServer: http.Server | undefined;

  const upgrade = (request: http.IncomingMessage, socket: import("node:stream").Duplex, head: Buffer) => {
    const url = request.url?.split("?")[0] ?? "";
    const onOwnPort = config.collabPort > 0;
    if (!onOwnPort && url !== config.collabPath && !url.startsWith(config.collabPath + "/")) return socket.destroy();
    if (!originAllowed(request.headers.origin)) return socket.destroy();
    if (!testSwitch) return collab!.handleUpgrade(request, socket, head);
    void testSwitch.beforeUpgrade(url, socket).then((go) => go && collab!.handleUpgrade(request, socket, head));
  };

  return {
    app,
    db,
    ctx,
    async listen() {
      housekeeping();
      timer = setInterval(housekeeping, HOURLY);
      timer.unref();
      await app.listen({ port: config.port, host: config.host });
      const port = (app.server.address() as { port: number }).port;
      const collabPort = config.collabPort > 0 ? config.collabPort : port;
      if (config.collabPort > 0) {
        collabServer = http.createServer((_req, res) => res.writeHead(426).end());
        collabServer.on("upgrade", upgrade);
        await new Promise<void>((resolve) => collabServer!.listen(config.collabPort, config.host, resolve));
      } else {
        app.server.on("upgrade", upgrade);
      }
      return { port, collabPort };
    },
    async close() {
      if (timer) clearInterval(timer);
      await collab!.close();
      if (collabServer) await new Promise<void>((resolve) => collabServer!.close(() => resolve()));
      await app.close();
      db.close();
    },
  };
}
