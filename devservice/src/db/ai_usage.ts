// Metered use of the built-in assistant, in credits per request.
import type { Db } from "./database.js";

export function recordUsage(
  db: Db,
  userId: string,
  model: string,
  credits: number,
  costMicros: number,
  now: string,
): void {
  db.prepare("INSERT INTO ai_usage (user_id, model, credits, cost_micros, created_at) VALUES (?, ?, ?, ?, ?)").run(
    userId,
    model,
    credits,
    costMicros,
    now,
  );
}

export interface UsageTotals {
  requests: number;
  credits: number;
  cost_micros: number;
}

export function usageSince(db: Db, userId: string, since: string): UsageTotals {
  return db
    .prepare(
      `SELECT COUNT(*) AS requests, COALESCE(SUM(credits), 0) AS credits, COALESCE(SUM(cost_micros), 0) AS cost_micros
       FROM ai_usage WHERE user_id = ? AND created_at >= ?`,
    )
    .get(userId, since) as UsageTotals;
}

export function hourlyUsage(
  db: Db,
  userId: string,
  since: string,
): { hour: string; credits: number; requests: number }[] {
  return db
    .prepare(
      `SELECT substr(created_at, 1, 13) || ':00:00.000Z' AS hour, SUM(credits) AS credits, COUNT(*) AS requests
       FROM ai_usage WHERE user_id = ? AND created_at >= ? GROUP BY substr(created_at, 1, 13) ORDER BY hour`,
    )
    .all(userId, since) as { hour: string; credits: number; requests: number }[];
}
