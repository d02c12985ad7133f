// OAuth sign-in for development: a local authorise page stands in for the providers and hands out
// one-time codes that the exchange endpoints turn into a sign-in.
import type { FastifyInstance } from "fastify";
import type { Ctx } from "../context.js";
import { findUserByEmail } from "../db/users.js";
import { insertOAuthCode, takeOAuthCode } from "../db/sessions.js";
import { issueTokenSet } from "../auth/session.js";
import { createAccount } from "../accounts.js";
import { badRequest, conflict, unauthorized } from "../http/errors.js";
import { bodyObject, isoSecondsFrom, optionalString, randomToken, requiredString } from "../util.js";
import { validEmail } from "./auth.js";

const PROVIDERS = ["google", "github"] as const;
type Provider = (typeof PROVIDERS)[number];
const CODE_TTL_SECONDS = 300;

/** Only the app's own callback pages may receive a code (no open redirect). */
export function allowedRedirect(uri: string, provider: Provider): boolean {
  let url: URL;
  try {
    url = new URL(uri);
  } catch {
    return false;
  }
  const local =
    (url.protocol === "ombry:" && url.host === "localhost") ||
    ((url.protocol === "http:" || url.protocol === "https:") &&
      (url.hostname === "localhost" || url.hostname === "127.0.0.1"));
  return local && url.pathname === `/auth/callback/${provider}` && !url.username && !url.password;
}

const escapeHtml = (s: string): string =>
  s.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!);

function authorizePage(provider: Provider, redirectUri: string, state: string): string {
  const hidden = (name: string, value: string) => `<input type="hidden" name="${name}" value="${escapeHtml(value)}">`;
  return `<!doctype html><html><head><meta charset="utf-8"><title>Development sign-in</title>
<style>body{font-family:sans-serif;max-width:360px;margin:60px auto}label{display:block;margin:12px 0}input{width:100%;padding:6px}</style>
</head><body><h1>Development sign-in</h1><p>Stand-in for ${provider === "google" ? "Google" : "GitHub"} on this development service.</p>
<form method="post">${hidden("provider", provider)}${hidden("redirect_uri", redirectUri)}${hidden("state", state)}
<label>E-mail <input name="email" type="email" required value="dev@example.com"></label>
<label>Name <input name="name" value="Dev User"></label>
<button type="submit" name="decision" value="allow">Sign in</button>
<button type="submit" name="decision" value="deny">Cancel</button></form></body></html>`;
}

/** The provider named by the request, else by the callback path it returns to. */
function parseProvider(value: unknown, redirectUri: unknown): Provider {
  let name = value;
  if (name === undefined && typeof redirectUri === "string")
    name = /\/auth\/callback\/([a-z]+)$/.exec(redirectUri.split("?")[0]!)?.[1];
  if (typeof name === "string" && (PROVIDERS as readonly string[]).includes(name)) return name as Provider;
  throw badRequest("Unknown OAuth provider");
}

export function registerOAuthRoutes(app: FastifyInstance, ctx: Ctx): void {
  const open = { config: { public: true } };

  app.get("/api/v1/auth/oauth/config", open, async () => ({
    google_client_id: ctx.config.googleClientId || null,
    github_client_id: ctx.config.githubClientId || null,
    authorize_url: "/api/v1/auth/oauth/authorize",
  }));

  app.get("/api/v1/auth/oauth/authorize", open, async (request, reply) => {
    const q = request.query as Record<string, string | undefined>;
    const provider = parseProvider(q.provider, q.redirect_uri);
    const redirectUri = q.redirect_uri ?? "";
    if (!allowedRedirect(redirectUri, provider)) throw badRequest("redirect_uri is not allowed");
    return reply.type("text/html; charset=utf-8").send(authorizePage(provider, redirectUri, q.state ?? ""));
  });

  app.post("/api/v1/auth/oauth/authorize", open, async (request, reply) => {
    const form = bodyObject(request.body);
    const provider = parseProvider(form.provider, form.redirect_uri);
    const redirectUri = requiredString(form, "redirect_uri");
    if (!allowedRedirect(redirectUri, provider)) throw badRequest("redirect_uri is not allowed");
    const target = new URL(redirectUri);
    const state = optionalString(form, "state") ?? "";
    if (state) target.searchParams.set("state", state);
    if (form.decision === "deny") {
      target.searchParams.set("error", "access_denied");
      return reply.redirect(target.toString(), 302);
    }
    const email = validEmail(requiredString(form, "email"));
    const name = (optionalString(form, "name") ?? "").trim() || email.split("@")[0]!;
    const code = randomToken();
    insertOAuthCode(
      ctx.db,
      code,
      { provider, email, name, redirect_uri: redirectUri },
      isoSecondsFrom(ctx.now(), CODE_TTL_SECONDS),
    );
    target.searchParams.set("code", code);
    return reply.redirect(target.toString(), 302);
  });

  for (const provider of PROVIDERS) {
    app.post(`/api/v1/auth/oauth/${provider}`, open, async (request) => {
      const body = bodyObject(request.body);
      const grant = takeOAuthCode(ctx.db, requiredString(body, "code"), ctx.nowIso());
      if (!grant || grant.provider !== provider) throw unauthorized("Invalid or expired authorisation code");
      if (provider === "google" && optionalString(body, "redirect_uri") !== grant.redirect_uri) {
        throw unauthorized("redirect_uri does not match the authorisation request");
      }
      const existing = findUserByEmail(ctx.db, grant.email);
      // The development page vouches for any address; it must not open accounts that have a password.
      if (existing?.password_hash)
        throw conflict("An account with this email already exists; sign in with its password");
      if (existing) return issueTokenSet(ctx, existing);
      const { user, promo } = createAccount(ctx, {
        email: grant.email,
        name: grant.name,
        passwordHash: null,
        promoCode: optionalString(body, "promo_code"),
      });
      const tokens = issueTokenSet(ctx, user);
      return promo ? { ...tokens, promo_applied: promo } : tokens;
    });
  }
}
