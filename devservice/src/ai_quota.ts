// Assistant credit limits and the day and week windows they are counted in (UTC).
import type { Config } from "./config.js";
import type { Db } from "./db/database.js";
import type { UserRow } from "./db/users.js";
import { usageSince } from "./db/ai_usage.js";

export function dayStart(now: Date): Date {
  return new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate()));
}

/** Weeks start on Monday. */
export function weekStart(now: Date): Date {
  const day = dayStart(now);
  const sinceMonday = (day.getUTCDay() + 6) % 7;
  return new Date(day.getTime() - sinceMonday * 86400_000);
}

export function limitsFor(user: UserRow, config: Config, now: Date): { daily: number; weekly: number } {
  // Limits that came from a promotion end with it; limits set by an administrator stay.
  const promoOver =
    user.promo_code_id !== null && user.promo_expires_at !== null && user.promo_expires_at <= now.toISOString();
  if (promoOver || user.ai_daily_credits === null || user.ai_weekly_credits === null) {
    return { daily: config.aiDailyCredits, weekly: config.aiWeeklyCredits };
  }
  return { daily: user.ai_daily_credits, weekly: user.ai_weekly_credits };
}

export interface UsageSummary {
  daily: { used: number; limit: number; remaining: number; resets_at: string };
  weekly: { used: number; limit: number; remaining: number; resets_at: string };
}

export function usageSummary(db: Db, user: UserRow, config: Config, now: Date): UsageSummary {
  const limits = limitsFor(user, config, now);
  const day = dayStart(now);
  const week = weekStart(now);
  const usedDay = usageSince(db, user.id, day.toISOString()).credits;
  const usedWeek = usageSince(db, user.id, week.toISOString()).credits;
  return {
    daily: {
      used: usedDay,
      limit: limits.daily,
      remaining: Math.max(0, limits.daily - usedDay),
      resets_at: new Date(day.getTime() + 86400_000).toISOString(),
    },
    weekly: {
      used: usedWeek,
      limit: limits.weekly,
      remaining: Math.max(0, limits.weekly - usedWeek),
      resets_at: new Date(week.getTime() + 7 * 86400_000).toISOString(),
    },
  };
}
