// Service settings, read once from the environment at start-up.
import path from "node:path";
import { fileURLToPath } from "node:url";

export interface Config {
  port: number;
  host: string;
  dataDir: string;
  /** Access-token lifetime in seconds. */
  accessTokenTtl: number;
  /** Refresh-token lifetime in seconds. */
  refreshTokenTtl: number;
  /** HMAC key for access tokens; empty = a random key kept in the data directory. */
  tokenSecret: string;
  /** Collaboration WebSocket path on the HTTP port. */
  collabPath: string;
  /** Separate collaboration port; 0 = serve it on the HTTP port under collabPath. */
  collabPort: number;
  /** Collaboration keep-alive and authentication time-out in ms. */
  collabTimeoutMs: number;
  /** Switches on fault injection, the request log and the data reset. */
  testMode: boolean;
  /** JSON file of canned assistant replies; empty = the assistant answers 503. */
  aiScriptFile: string;
  storageLimitBytes: number;
  maxUploadBytes: number;
  /** Daily and weekly assistant credits of a user without own limits. */
  aiDailyCredits: number;
  aiWeeklyCredits: number;
  /** E-mail addresses that become administrators when they register. */
  adminEmails: string[];
  /** Public address of the web application, used in password-reset and invitation links. */
  appUrl: string;
  googleClientId: string;
  githubClientId: string;
  /** scrypt cost (N); lower only in tests. */
  scryptCost: number;
  /** Log each request to stdout. */
  logRequests: boolean;
  /** Clock, replaceable in tests. */
  now: () => Date;
}

const serviceRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

function intSetting(env: NodeJS.ProcessEnv, name: string, fallback: number): number {
  const raw = env[name];
  if (raw === undefined || raw === "") return fallback;
  const value = Number(raw);
  if (!Number.isInteger(value) || value < 0) throw new Error(`${name} must be a non-negative integer, got "${raw}"`);
  return value;
}

function flag(env: NodeJS.ProcessEnv, name: string): boolean {
  const raw = (env[name] ?? "").toLowerCase();
  return raw === "1" || raw === "true" || raw === "yes";
}

export function configFromEnv(env: NodeJS.ProcessEnv = process.env): Config {
  return {
    port: intSetting(env, "PORT", 8080),
    host: env.HOST || "localhost",
    dataDir: path.resolve(env.DATA_DIR || path.join(serviceRoot, ".data")),
    accessTokenTtl: intSetting(env, "ACCESS_TOKEN_TTL", 15 * 60),
    refreshTokenTtl: intSetting(env, "REFRESH_TOKEN_TTL", 30 * 24 * 3600),
    tokenSecret: env.TOKEN_SECRET || "",
    collabPath: env.COLLAB_PATH || "/collab",
    collabPort: intSetting(env, "COLLAB_PORT", 0),
    collabTimeoutMs: intSetting(env, "COLLAB_TIMEOUT_MS", 30_000),
    testMode: flag(env, "OMBRY_DEV_TEST"),
    aiScriptFile: env.AI_SCRIPT_FILE || "",
    storageLimitBytes: intSetting(env, "STORAGE_LIMIT_BYTES", 1024 * 1024 * 1024),
    maxUploadBytes: intSetting(env, "MAX_UPLOAD_BYTES", 50 * 1024 * 1024),
    aiDailyCredits: intSetting(env, "AI_DAILY_CREDITS", 100),
    aiWeeklyCredits: intSetting(env, "AI_WEEKLY_CREDITS", 500),
    adminEmails: (env.ADMIN_EMAILS || "")
      .split(",")
      .map((s) => s.trim().toLowerCase())
      .filter(Boolean),
    appUrl: env.APP_URL || "ombry://localhost",
    googleClientId: env.GOOGLE_CLIENT_ID ?? "dev-google-client",
    githubClientId: env.GITHUB_CLIENT_ID ?? "dev-github-client",
    scryptCost: intSetting(env, "SCRYPT_COST", 16384),
    logRequests: flag(env, "LOG_REQUESTS"),
    now: () => new Date(),
  };
}
