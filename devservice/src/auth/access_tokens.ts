// Signed, short-lived access tokens: base64url(JSON claims) "." base64url(HMAC-SHA256).
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

export interface AccessClaims {
  sub: string;
  /** The sign-in (refresh-token family) the token was issued for. */
  sid: string | null;
  iat: number;
  exp: number;
}

export class AccessTokens {
  constructor(
    private readonly key: Buffer,
    private readonly ttlSeconds: number,
  ) {}

  issue(userId: string, now: Date, sessionId: string | null = null): { token: string; expiresIn: number } {
    const iat = Math.floor(now.getTime() / 1000);
    const claims: AccessClaims = { sub: userId, sid: sessionId, iat, exp: iat + this.ttlSeconds };
    const body = Buffer.from(JSON.stringify(claims)).toString("base64url");
    return { token: `${body}.${this.sign(body)}`, expiresIn: this.ttlSeconds };
  }

  /** The claims of a valid, unexpired token, else null. */
  verify(token: string, now: Date): AccessClaims | null {
    const dot = token.indexOf(".");
    if (dot <= 0) return null;
    const body = token.slice(0, dot);
    // The signature is compared as text: base64 decoding would also accept padding and the other alphabet.
    const given = Buffer.from(token.slice(dot + 1), "utf8");
    const expected = Buffer.from(this.sign(body), "utf8");
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
    let claims: unknown;
    try {
      claims = JSON.parse(Buffer.from(body, "base64url").toString("utf8"));
    } catch {
      return null;
    }
    if (typeof claims !== "object" || claims === null) return null;
    const { sub, sid, iat, exp } = claims as Record<string, unknown>;
    if (typeof sub !== "string" || typeof iat !== "number" || typeof exp !== "number") return null;
    if (sid !== undefined && sid !== null && typeof sid !== "string") return null;
    if (exp <= now.getTime() / 1000) return null;
    return { sub, sid: sid ?? null, iat, exp };
  }

  private sign(body: string): string {
    return crypto.createHmac("sha256", this.key).update(body).digest("base64url");
  }
}

/** The configured secret, or a random one kept (owner-readable only) in the data directory. */
export function loadTokenKey(dataDir: string, configured: string): Buffer {
  if (configured) return Buffer.from(configured, "utf8");
  const file = path.join(dataDir, "token.key");
  try {
    return Buffer.from(fs.readFileSync(file, "utf8").trim(), "base64");
  } catch (err) {
    if ((err as NodeJS.ErrnoException).code !== "ENOENT") throw err;
  }
  const key = crypto.randomBytes(32);
  fs.writeFileSync(file, key.toString("base64"), { mode: 0o600 });
  return key;
}
