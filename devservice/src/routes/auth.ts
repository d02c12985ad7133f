// Sign-up, sign-in, token refresh, sign-out and password reset.
import type { FastifyInstance } from "fastify";
import type { Ctx } from "../context.js";
import { findUserByEmail, findUserById, updatePasswordHash } from "../db/users.js";
import { consumePasswordReset, insertPasswordReset, revokeAllForUser } from "../db/sessions.js";
import { checkPasswordStrength, hashPassword, verifyPassword } from "../auth/passwords.js";
import { endSession, issueTokenSet, rotateRefreshToken } from "../auth/session.js";
import { createAccount } from "../accounts.js";
import { badRequest, conflict, unauthorized } from "../http/errors.js";
import { bodyObject, isoSecondsFrom, optionalString, randomToken, requiredString } from "../util.js";

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const RESET_TOKEN_TTL_SECONDS = 3600;

export function validEmail(email: string): string {
  const trimmed = email.trim();
  if (!EMAIL.test(trimmed) || trimmed.length > 254) throw badRequest("Invalid email address");
  return trimmed;
}

export function registerAuthRoutes(app: FastifyInstance, ctx: Ctx): void {
  const open = { config: { public: true } };

  app.post("/api/v1/auth/register", open, async (request, reply) => {
    const body = bodyObject(request.body);
    const email = validEmail(requiredString(body, "email"));
    const password = requiredString(body, "password");
    const name = (optionalString(body, "name") ?? "").trim() || email.split("@")[0]!;
    if (body.accept_terms !== true) throw badRequest("You must accept the terms to register");
    const weak = checkPasswordStrength(password);
    if (weak) throw badRequest(weak);
    if (findUserByEmail(ctx.db, email)) throw conflict("An account with this email already exists");
    const passwordHash = await hashPassword(password, ctx.config.scryptCost);
    // Checked again after the await: two sign-ups with one address may race.
    if (findUserByEmail(ctx.db, email)) throw conflict("An account with this email already exists");
    const { user, promo } = createAccount(ctx, {
      email,
      name,
      passwordHash,
      promoCode: optionalString(body, "promo_code"),
    });
    const tokens = issueTokenSet(ctx, user);
    reply.code(201);
    return promo ? { ...tokens, promo_applied: promo } : tokens;
  });

  app.post("/api/v1/auth/login", open, async (request) => {
    const body = bodyObject(request.body);
    const email = requiredString(body, "email");
    const password = requiredString(body, "password");
    const user = findUserByEmail(ctx.db, email);
    const ok = await verifyPassword(password, user?.password_hash ?? null);
    if (!user || !ok) throw unauthorized("Invalid email or password");
    return issueTokenSet(ctx, user);
  });

  app.post("/api/v1/auth/refresh", open, async (request) => {
    const token = requiredString(bodyObject(request.body), "refresh_token");
    return rotateRefreshToken(ctx, token);
  });

  app.post("/api/v1/auth/logout", open, async (request, reply) => {
    const token = optionalString(bodyObject(request.body), "refresh_token");
    if (token) endSession(ctx, token);
    return reply.code(204).send();
  });

  app.post("/api/v1/auth/forgot-password", open, async (request, reply) => {
    const email = requiredString(bodyObject(request.body), "email");
    const user = findUserByEmail(ctx.db, email);
    // The same reply either way, so the endpoint does not tell which addresses have accounts.
    if (user) {
      const token = randomToken();
      insertPasswordReset(ctx.db, token, user.id, isoSecondsFrom(ctx.now(), RESET_TOKEN_TTL_SECONDS));
      const link = `${ctx.config.appUrl}/reset-password?token=${encodeURIComponent(token)}`;
      ctx.outbox.send(
        user.email,
        "Reset your Ombry password",
        `Open this link to choose a new password (valid for one hour):\n${link}\n`,
        ctx.now(),
      );
    }
    return reply.code(204).send();
  });

  app.post("/api/v1/auth/reset-password", open, async (request, reply) => {
    const body = bodyObject(request.body);
    const token = requiredString(body, "token");
    const password = requiredString(body, "new_password");
    const weak = checkPasswordStrength(password);
    if (weak) throw badRequest(weak);
    const hash = await hashPassword(password, ctx.config.scryptCost);
    const userId = consumePasswordReset(ctx.db, token, ctx.nowIso());
    if (!userId || !findUserById(ctx.db, userId)) throw badRequest("This reset link is invalid or has expired");
    updatePasswordHash(ctx.db, userId, hash, ctx.nowIso());
    revokeAllForUser(ctx.db, userId, ctx.nowIso());
    return reply.code(204).send();
  });
}
