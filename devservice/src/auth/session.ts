// Issuing and rotating token sets; a spent refresh token used again ends its whole family.
import type { Ctx } from "../context.js";
import { findRefreshToken, insertRefreshToken, revokeFamily, spendRefreshToken } from "../db/sessions.js";
import { findUserById, userRecord, type UserRecord, type UserRow } from "../db/users.js";
import { isoSecondsFrom, newId, randomToken } from "../util.js";
import { unauthorized } from "../http/errors.js";

export interface TokenSet {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  token_type: "Bearer";
  user: UserRecord;
}

export function issueTokenSet(ctx: Ctx, user: UserRow, familyId: string = newId()): TokenSet {
  const now = ctx.now();
  const access = ctx.tokens.issue(user.id, now, familyId);
  const refresh = randomToken();
  insertRefreshToken(
    ctx.db,
    refresh,
    user.id,
    familyId,
    isoSecondsFrom(now, ctx.config.refreshTokenTtl),
    now.toISOString(),
  );
  return {
    access_token: access.token,
    refresh_token: refresh,
    expires_in: access.expiresIn,
    token_type: "Bearer",
    user: userRecord(user),
  };
}

export function rotateRefreshToken(ctx: Ctx, token: string): TokenSet {
  const nowIso = ctx.nowIso();
  // The outcome is returned, not thrown, so that a revocation inside the transaction is kept.
  const outcome = ctx.db.transaction((): TokenSet | string => {
    const row = findRefreshToken(ctx.db, token);
    if (!row || row.revoked_at || row.expires_at <= nowIso) return "Invalid refresh token";
    if (!spendRefreshToken(ctx.db, token, nowIso)) {
      // A replayed token may have been stolen: end every session descended from it.
      revokeFamily(ctx.db, row.family_id, nowIso);
      return "Refresh token already used";
    }
    const user = findUserById(ctx.db, row.user_id);
    if (!user) return "Invalid refresh token";
    return issueTokenSet(ctx, user, row.family_id);
  })();
  if (typeof outcome === "string") throw unauthorized(outcome);
  return outcome;
}

export function endSession(ctx: Ctx, token: string): void {
  const row = findRefreshToken(ctx.db, token);
  if (row) revokeFamily(ctx.db, row.family_id, ctx.nowIso());
}
