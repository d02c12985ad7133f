// Reachability probe for the client's sync engine; answers without touching accounts.
import type { FastifyInstance } from "fastify";
import type { Ctx } from "../context.js";

export function registerHealthRoutes(app: FastifyInstance, ctx: Ctx): void {
  app.get("/api/v1/health", { config: { public: true } }, async () => {
    ctx.db.prepare("SELECT 1").get();
    return { status: "ok", time: ctx.nowIso() };
  });
}
