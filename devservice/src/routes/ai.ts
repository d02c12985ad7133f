// The built-in assistant: configuration, credits, consent and the chat endpoint.
import type { FastifyInstance } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import { findUserById, setAiConsent } from "../db/users.js";
import { recordUsage } from "../db/ai_usage.js";
import { usageSummary } from "../ai_quota.js";
import { chatCompletion, loadScript, pickReply, readTurn } from "../assistant_script.js";
import { badRequest, forbidden, HttpError } from "../http/errors.js";
import { bodyObject, newId, optionalString } from "../util.js";

export function registerAiRoutes(app: FastifyInstance, ctx: Ctx): void {
  const turns = new Map<string, number>();

  app.get("/api/v1/ai/config", async (request) => {
    const user = currentUser(request);
    const script = ctx.config.aiScriptFile ? loadScript(ctx.config.aiScriptFile) : null;
    const available = script !== null && typeof script !== "string";
    const usage = usageSummary(ctx.db, user, ctx.config, ctx.now());
    return {
      enabled: available,
      models: available ? [{ id: script.model, name: "Scripted assistant (development)" }] : [],
      default_model: available ? script.model : null,
      daily_limit_credits: usage.daily.limit,
      weekly_limit_credits: usage.weekly.limit,
    };
  });

  app.get("/api/v1/ai/usage", async (request) => usageSummary(ctx.db, currentUser(request), ctx.config, ctx.now()));

  app.get("/api/v1/ai/consent", async (request) => {
    const user = currentUser(request);
    return { consented: user.ai_consented_at !== null, consented_at: user.ai_consented_at };
  });

  app.post("/api/v1/ai/consent", async (request, reply) => {
    setAiConsent(ctx.db, currentUser(request).id, ctx.nowIso());
    return reply.code(204).send();
  });

  app.delete("/api/v1/ai/consent", async (request, reply) => {
    setAiConsent(ctx.db, currentUser(request).id, null);
    return reply.code(204).send();
  });

  app.post("/api/v1/ai/chat", async (request) => {
    const user = currentUser(request);
    const body = bodyObject(request.body);
    if (!Array.isArray(body.messages)) throw badRequest("messages must be an array");
    if (user.ai_consented_at === null) throw forbidden("AI consent required");
    if (!ctx.config.aiScriptFile)
      throw new HttpError(
        503,
        "The assistant is not available: this development service has no model (set AI_SCRIPT_FILE to a script of replies)",
      );
    const script = loadScript(ctx.config.aiScriptFile);
    if (typeof script === "string") throw new HttpError(503, script);
    const turn = turns.get(user.id) ?? 0;
    const reply = pickReply(script, readTurn(body.messages), turn);
    if (reply.error) {
      turns.set(user.id, turn + 1);
      throw new HttpError(
        Number.isInteger(reply.status) && reply.status! >= 400 && reply.status! <= 599 ? reply.status! : 502,
        reply.error,
      );
    }
    const credits = Number.isInteger(reply.credits) && reply.credits! >= 0 ? reply.credits! : 1;
    const now = ctx.now();
    const usage = usageSummary(ctx.db, user, ctx.config, now);
    if (usage.daily.used + credits > usage.daily.limit) throw new HttpError(429, "daily_limit_exceeded");
    if (usage.weekly.used + credits > usage.weekly.limit) throw new HttpError(429, "weekly_limit_exceeded");
    turns.set(user.id, turn + 1);
    const model = optionalString(body, "model") || script.model;
    recordUsage(ctx.db, user.id, model, credits, 0, now.toISOString());
    return {
      response: chatCompletion(reply, model, `chatcmpl-${newId()}`),
      credits_used: credits,
      usage: usageSummary(ctx.db, findUserById(ctx.db, user.id)!, ctx.config, now),
    };
  });
}
