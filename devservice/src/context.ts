// What every route module is given: the database, the settings and the shared helpers.
import type { FastifyRequest } from "fastify";
import type { Db } from "./db/database.js";
import type { Config } from "./config.js";
import type { AccessTokens } from "./auth/access_tokens.js";
import type { Outbox } from "./outbox.js";
import { findUserById, type UserRow } from "./db/users.js";
import { unauthorized } from "./http/errors.js";

export interface Ctx {
  db: Db;
  config: Config;
  tokens: AccessTokens;
  outbox: Outbox;
  filesDir: string;
  now(): Date;
  nowIso(): string;
  /** Ends live collaboration on a page, so that its stored document is read afresh. */
  resetCollabDocument(pageId: string): void;
  /** Someone may have lost a right: live collaboration is checked again at once. */
  accessChanged(): void;
}

declare module "fastify" {
  interface FastifyRequest {
    user: UserRow | null;
    /** The sign-in that the bearer token belongs to, when it names one. */
    sessionId: string | null;
  }
  interface FastifyContextConfig {
    /** Routes that need no bearer token. */
    public?: boolean;
  }
}

/** The signed-in user named by the bearer token with the token's sign-in, or null. */
export function authFromAuthorization(
  ctx: Ctx,
  header: string | undefined,
): { user: UserRow; sessionId: string | null } | null {
  if (!header) return null;
  const match = /^Bearer\s+(\S+)$/i.exec(header);
  if (!match) return null;
  const claims = ctx.tokens.verify(match[1]!, ctx.now());
  const user = claims ? findUserById(ctx.db, claims.sub) : undefined;
  return user ? { user, sessionId: claims!.sid } : null;
}

export function userFromAuthorization(ctx: Ctx, header: string | undefined): UserRow | null {
  return authFromAuthorization(ctx, header)?.user ?? null;
}

export function currentUser(request: FastifyRequest): UserRow {
  if (!request.user) throw unauthorized();
  return request.user;
}
