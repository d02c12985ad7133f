// Administration of the instance; every endpoint needs the is_admin flag.
import type { FastifyInstance, FastifyRequest } from "fastify";
import { currentUser, type Ctx } from "../context.js";
import { findUserById, listUsers, setAiLimits, type UserRow } from "../db/users.js";
import { listWorkspacesOfUser, listMembers } from "../db/workspaces.js";
import { totalBytes, usedBytes } from "../db/files.js";
import { hourlyUsage, usageSince } from "../db/ai_usage.js";
import {
  deletePromoCode,
  deleteTemplate,
  findPromoCode,
  insertPromoCode,
  insertTemplate,
  listPromoCodes,
  listTemplates,
  reorderTemplates,
  templateRecord,
  updatePromoCode,
  type PromoFields,
} from "../db/admin.js";
import { findDatabaseByPage, databaseRecord } from "../db/databases.js";
import { requireAdmin, requirePage } from "../access.js";
import { dayStart, limitsFor, weekStart } from "../ai_quota.js";
import { snapshotDatabase } from "../page_copy.js";
import { badRequest, conflict, notFound } from "../http/errors.js";
import { bodyObject, optionalString, requiredString, type JsonObject } from "../util.js";

function wholeNumber(
  body: JsonObject,
  key: string,
  opts: { min: number; nullable?: boolean },
): number | null | undefined {
  const v = body[key];
  if (v === undefined) return undefined;
  if (v === null && opts.nullable) return null;
  if (typeof v !== "number" || !Number.isInteger(v) || v < opts.min)
    throw badRequest(`${key} must be a whole number of at least ${opts.min}`);
  return v;
}

function readPromoFields(body: JsonObject, creating: boolean): Partial<PromoFields> {
  const fields: Partial<PromoFields> = {};
  const code = optionalString(body, "code");
  const sponsor = optionalString(body, "sponsor_name");
  if (creating && (!code?.trim() || !sponsor?.trim())) throw badRequest("Code and sponsor name are required");
  if (code !== undefined) {
    if (!/^[A-Za-z0-9_-]{1,64}$/.test(code.trim())) throw badRequest("Code may hold letters, digits, - and _ only");
    fields.code = code.trim();
  }
  if (sponsor !== undefined) fields.sponsor_name = sponsor.trim();
  const daily = wholeNumber(body, "daily_limit_credits", { min: 0 });
  const weekly = wholeNumber(body, "weekly_limit_credits", { min: 0 });
  const duration = wholeNumber(body, "duration_days", { min: 1 });
  const max = wholeNumber(body, "max_redemptions", { min: 1, nullable: true });
  if (daily !== undefined) fields.daily_limit_credits = daily!;
  if (weekly !== undefined) fields.weekly_limit_credits = weekly!;
  if (duration !== undefined) fields.duration_days = duration!;
  if (max !== undefined) fields.max_redemptions = max;
  if (body.expires_at !== undefined) {
    if (
      body.expires_at !== null &&
      (typeof body.expires_at !== "string" || Number.isNaN(Date.parse(body.expires_at)))
    ) {
      throw badRequest("expires_at must be a date or null");
    }
    fields.expires_at = body.expires_at === null ? null : new Date(body.expires_at).toISOString();
  }
  if (body.active !== undefined) {
    if (typeof body.active !== "boolean") throw badRequest("active must be true or false");
    fields.active = body.active ? 1 : 0;
  }
  return fields;
}

export function registerAdminRoutes(app: FastifyInstance, ctx: Ctx): void {
  const admin = (request: FastifyRequest): UserRow => {
    const user = currentUser(request);
    requireAdmin(user.is_admin);
    return user;
  };

  app.get("/api/v1/admin/stats", async (request) => {
    admin(request);
    const users = listUsers(ctx.db).map((u) => {
      const workspaces = listWorkspacesOfUser(ctx.db, u.id);
      const collaborators = new Set<string>();
      for (const w of workspaces)
        for (const m of listMembers(ctx.db, w.id)) if (m.user_id !== u.id) collaborators.add(m.name);
      return {
        id: u.id,
        name: u.name,
        email: u.email,
        is_admin: u.is_admin === 1,
        created_at: u.created_at,
        workspace_count: workspaces.length,
        disk_usage_bytes: usedBytes(ctx.db, u.id),
        collaborators: [...collaborators].sort(),
      };
    });
    const totalWorkspaces = (ctx.db.prepare("SELECT COUNT(*) AS n FROM workspaces").get() as { n: number }).n;
    return {
      total_users: users.length,
      total_workspaces: totalWorkspaces,
      total_disk_bytes: totalBytes(ctx.db),
      users,
    };
  });

  app.post("/api/v1/admin/test-email", async (request) => {
    admin(request);
    const body = bodyObject(request.body);
    const message = ctx.outbox.send(
      requiredString(body, "to"),
      requiredString(body, "subject"),
      requiredString(body, "body"),
      ctx.now(),
    );
    return { ok: true, message_id: message.id, preview_url: null, error: null };
  });

  // Default pages

  app.get("/api/v1/admin/default-pages", async (request) => {
    admin(request);
    return listTemplates(ctx.db).map(templateRecord);
  });

  app.post<{ Params: { id: string } }>("/api/v1/admin/default-pages/from-page/:id", async (request, reply) => {
    const user = admin(request);
    const { page } = requirePage(ctx.db, user.id, request.params.id, "view");
    const database = findDatabaseByPage(ctx.db, page.id);
    const snapshots = database ? [snapshotDatabase(ctx.db, databaseRecord(ctx.db, database))] : [];
    const row = insertTemplate(
      ctx.db,
      { title: page.title, icon: page.icon, pageType: page.page_type, content: page.content, snapshots },
      ctx.nowIso(),
    );
    reply.code(201);
    return templateRecord(row);
  });

  app.post("/api/v1/admin/default-pages/reorder", async (request, reply) => {
    admin(request);
    const ids = bodyObject(request.body).ordered_ids;
    if (!Array.isArray(ids) || !ids.every((i) => typeof i === "string"))
      throw badRequest("ordered_ids must be an array of ids");
    ctx.db.transaction(() => reorderTemplates(ctx.db, ids as string[]))();
    return reply.code(204).send();
  });

  app.delete<{ Params: { id: string } }>("/api/v1/admin/default-pages/:id", async (request, reply) => {
    admin(request);
    if (!deleteTemplate(ctx.db, request.params.id)) throw notFound("Template not found");
    return reply.code(204).send();
  });

  // Assistant usage and limits

  app.get("/api/v1/admin/ai/usage", async (request) => {
    admin(request);
    const now = ctx.now();
    const day = dayStart(now).toISOString();
    const week = weekStart(now).toISOString();
    const last24h = new Date(now.getTime() - 86400_000).toISOString();
    const users = listUsers(ctx.db).map((u) => {
      const today = usageSince(ctx.db, u.id, day);
      const thisWeek = usageSince(ctx.db, u.id, week);
      const allTime = usageSince(ctx.db, u.id, "");
      const limits = limitsFor(u, ctx.config, now);
      return {
        user_id: u.id,
        user_name: u.name,
        user_email: u.email,
        requests_today: today.requests,
        credits_today: today.credits,
        cost_today_micros: today.cost_micros,
        requests_week: thisWeek.requests,
        credits_week: thisWeek.credits,
        cost_week_micros: thisWeek.cost_micros,
        requests_all_time: allTime.requests,
        credits_all_time: allTime.credits,
        cost_all_time_micros: allTime.cost_micros,
        daily_limit_credits: limits.daily,
        weekly_limit_credits: limits.weekly,
        hourly: hourlyUsage(ctx.db, u.id, last24h),
      };
    });
    return { users };
  });

  app.get("/api/v1/admin/ai/limits", async (request) => {
    admin(request);
    const now = ctx.now();
    return {
      default_daily_credits: ctx.config.aiDailyCredits,
      default_weekly_credits: ctx.config.aiWeeklyCredits,
      users: listUsers(ctx.db).map((u) => {
        const limits = limitsFor(u, ctx.config, now);
        return {
          user_id: u.id,
          user_name: u.name,
          user_email: u.email,
          daily_credits: limits.daily,
          weekly_credits: limits.weekly,
        };
      }),
    };
  });

  app.patch<{ Params: { id: string } }>("/api/v1/admin/ai/limits/:id", async (request) => {
    admin(request);
    const target = findUserById(ctx.db, request.params.id);
    if (!target) throw notFound("User not found");
    const body = bodyObject(request.body);
    const daily = wholeNumber(body, "daily_credits", { min: 0 });
    const weekly = wholeNumber(body, "weekly_credits", { min: 0 });
    if (daily === undefined || weekly === undefined) throw badRequest("daily_credits and weekly_credits are required");
    // Limits set here replace promotion limits for good.
    ctx.db.prepare("UPDATE users SET promo_code_id = NULL, promo_expires_at = NULL WHERE id = ?").run(target.id);
    setAiLimits(ctx.db, target.id, daily!, weekly!);
    // The stored limits, so the console shows what holds rather than what it asked for.
    const limits = limitsFor(findUserById(ctx.db, target.id)!, ctx.config, ctx.now());
    return { user_id: target.id, daily_credits: limits.daily, weekly_credits: limits.weekly };
  });

  // Promotion codes

  app.get("/api/v1/admin/promo-codes", async (request) => {
    admin(request);
    return { promo_codes: listPromoCodes(ctx.db) };
  });

  app.post("/api/v1/admin/promo-codes", async (request, reply) => {
    admin(request);
    const fields = readPromoFields(bodyObject(request.body), true);
    const full: PromoFields = {
      code: fields.code!,
      sponsor_name: fields.sponsor_name!,
      daily_limit_credits: fields.daily_limit_credits ?? 100,
      weekly_limit_credits: fields.weekly_limit_credits ?? 500,
      duration_days: fields.duration_days ?? 30,
      max_redemptions: fields.max_redemptions ?? null,
      expires_at: fields.expires_at ?? null,
      active: fields.active ?? 1,
    };
    let id: string;
    try {
      id = insertPromoCode(ctx.db, full, ctx.nowIso());
    } catch (err) {
      if ((err as { code?: string }).code === "SQLITE_CONSTRAINT_UNIQUE") throw conflict("This code already exists");
      throw err;
    }
    reply.code(201);
    return findPromoCode(ctx.db, id);
  });

  app.patch<{ Params: { id: string } }>("/api/v1/admin/promo-codes/:id", async (request) => {
    admin(request);
    if (!findPromoCode(ctx.db, request.params.id)) throw notFound("Promotion code not found");
    try {
      updatePromoCode(ctx.db, request.params.id, readPromoFields(bodyObject(request.body), false));
    } catch (err) {
      if ((err as { code?: string }).code === "SQLITE_CONSTRAINT_UNIQUE") throw conflict("This code already exists");
      throw err;
    }
    return findPromoCode(ctx.db, request.params.id);
  });

  app.delete<{ Params: { id: string } }>("/api/v1/admin/promo-codes/:id", async (request, reply) => {
    admin(request);
    if (!deletePromoCode(ctx.db, request.params.id)) throw notFound("Promotion code not found");
    return reply.code(204).send();
  });
}
