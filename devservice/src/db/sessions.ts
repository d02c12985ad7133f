// Refresh tokens, password-reset tokens and OAuth codes; only hashes of the tokens are stored.
import type { Db } from "./database.js";
import { sha256 } from "../util.js";

export interface RefreshTokenRow {
  token_hash: string;
  user_id: string;
  family_id: string;
  expires_at: string;
  used_at: string | null;
  revoked_at: string | null;
}

export function insertRefreshToken(
  db: Db,
  token: string,
  userId: string,
  familyId: string,
  expiresAt: string,
  now: string,
): void {
  db.prepare(
    `INSERT INTO refresh_tokens (token_hash, user_id, family_id, expires_at, created_at) VALUES (?, ?, ?, ?, ?)`,
  ).run(sha256(token), userId, familyId, expiresAt, now);
}

export function findRefreshToken(db: Db, token: string): RefreshTokenRow | undefined {
  return db.prepare("SELECT * FROM refresh_tokens WHERE token_hash = ?").get(sha256(token)) as
    RefreshTokenRow | undefined;
}

/** Marks the token spent; false when another request spent it first. */
export function spendRefreshToken(db: Db, token: string, now: string): boolean {
  const result = db
    .prepare("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ? AND used_at IS NULL AND revoked_at IS NULL")
    .run(now, sha256(token));
  return result.changes === 1;
}

export function revokeFamily(db: Db, familyId: string, now: string): void {
  db.prepare("UPDATE refresh_tokens SET revoked_at = ? WHERE family_id = ? AND revoked_at IS NULL").run(now, familyId);
}

export function revokeAllForUser(db: Db, userId: string, now: string): void {
  db.prepare("UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL").run(now, userId);
}

/** Ends every sign-in of the user but the one named (a token without a sign-in keeps none). */
export function revokeOtherSessions(db: Db, userId: string, keepFamilyId: string | null, now: string): void {
  db.prepare(
    "UPDATE refresh_tokens SET revoked_at = ? WHERE user_id = ? AND family_id IS NOT ? AND revoked_at IS NULL",
  ).run(now, userId, keepFamilyId);
}

export function purgeExpiredTokens(db: Db, now: string): void {
  db.prepare("DELETE FROM refresh_tokens WHERE expires_at < ?").run(now);
  db.prepare("DELETE FROM password_resets WHERE expires_at < ?").run(now);
  db.prepare("DELETE FROM oauth_codes WHERE expires_at < ?").run(now);
}

export function insertPasswordReset(db: Db, token: string, userId: string, expiresAt: string): void {
  db.prepare("INSERT INTO password_resets (token_hash, user_id, expires_at) VALUES (?, ?, ?)").run(
    sha256(token),
    userId,
    expiresAt,
  );
}

/** The user id of an unused, unexpired reset token, which is spent by this call. */
export function consumePasswordReset(db: Db, token: string, now: string): string | undefined {
  const row = db
    .prepare("SELECT user_id FROM password_resets WHERE token_hash = ? AND used_at IS NULL AND expires_at > ?")
    .get(sha256(token), now) as { user_id: string } | undefined;
  if (!row) return undefined;
  db.prepare("UPDATE password_resets SET used_at = ? WHERE token_hash = ?").run(now, sha256(token));
  return row.user_id;
}

export interface OAuthCodeRow {
  provider: string;
  email: string;
  name: string;
  redirect_uri: string;
}

export function insertOAuthCode(db: Db, code: string, row: OAuthCodeRow, expiresAt: string): void {
  db.prepare(
    "INSERT INTO oauth_codes (code_hash, provider, email, name, redirect_uri, expires_at) VALUES (?, ?, ?, ?, ?, ?)",
  ).run(sha256(code), row.provider, row.email, row.name, row.redirect_uri, expiresAt);
}

/** One use only: the code is deleted whether or not the caller accepts it. */
export function takeOAuthCode(db: Db, code: string, now: string): OAuthCodeRow | undefined {
  const row = db
    .prepare("SELECT provider, email, name, redirect_uri FROM oauth_codes WHERE code_hash = ? AND expires_at > ?")
    .get(sha256(code), now) as OAuthCodeRow | undefined;
  db.prepare("DELETE FROM oauth_codes WHERE code_hash = ?").run(sha256(code));
  return row;
}
