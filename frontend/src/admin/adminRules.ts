// Formats, bars and checks of the administration console, apart from React.

export interface AdminUser {
  id: string;
  name: string;
  email: string;
  created_at: string;
  workspace_count: number;
  disk_usage_bytes: number;
  collaborators: string[];
}
export interface AdminStatsReply {
  total_users: number;
  total_workspaces: number;
  total_disk_bytes: number;
  users: AdminUser[];
}
export interface HourlyUsage {
  hour: string;
  credits: number;
  requests: number;
}
export interface AIUsageRow {
  user_id: string;
  user_name: string;
  user_email: string;
  requests_today: number;
  credits_today: number;
  cost_today_micros: number;
  requests_week?: number;
  credits_week?: number;
  cost_week_micros?: number;
  requests_all_time?: number;
  credits_all_time?: number;
  cost_all_time_micros?: number;
  daily_limit_credits: number;
  weekly_limit_credits: number;
  hourly: HourlyUsage[];
}
export interface PromoCodeRecord {
  id: string;
  code: string;
  sponsor_name: string;
  daily_limit_credits: number;
  weekly_limit_credits: number;
  duration_days: number;
  max_redemptions: number | null;
  redemption_count: number;
  expires_at: string | null;
  active: boolean;
}
export interface DefaultTemplate {
  id: string;
  title: string;
  icon: string;
  page_type: string;
  database_snapshots?: unknown[];
}

const BYTE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'] as const;

/** "0 B", "512 B", "1.5 KB": two decimals at most, trailing zeros dropped. */
export function formatBytes(bytes: number): string {
  if (!bytes || bytes <= 0) return '0 B';
  const unit = Math.min(BYTE_UNITS.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)));
  return `${Number((bytes / 1024 ** unit).toFixed(2))} ${BYTE_UNITS[unit]}`;
}

/** Micro-dollars: "$0.00", "$0.00042", "$0.0042", "$1.250". */
export function formatCost(micros: number): string {
  if (!micros) return '$0.00';
  const dollars = micros / 1_000_000;
  const decimals = dollars < 0.001 ? 5 : dollars < 0.01 ? 4 : 3;
  return `$${dollars.toFixed(decimals)}`;
}

export type UsageColour = 'red' | 'amber' | 'indigo' | 'purple';

export function usageBar(
  used: number,
  limit: number,
  period: 'day' | 'week',
): { percent: number; colour: UsageColour } {
  const percent = limit > 0 ? Math.min(100, (used / limit) * 100) : 0;
  const colour: UsageColour = percent > 95 ? 'red' : percent > 80 ? 'amber' : period === 'day' ? 'indigo' : 'purple';
  return { percent, colour };
}

export const BAR_WIDTH_PX = 8;
export const BAR_GAP_PX = 2;
export const BAR_MAX_HEIGHT_PX = 40;

/** Heights of the hourly chart; every sixth bar from the first carries its hour label. */
export function hourlyBars(
  hourly: readonly HourlyUsage[],
): Array<{ height: number; labelled: boolean; entry: HourlyUsage }> {
  const largest = Math.max(1, ...hourly.map((h) => h.credits));
  return hourly.map((entry, i) => ({
    entry,
    height: Math.max(2, (entry.credits / largest) * BAR_MAX_HEIGHT_PX),
    labelled: i % 6 === 0,
  }));
}

/** Both fields as whole numbers from 0, or null when either is not one. */
export function parseLimits(daily: string, weekly: string): { daily_credits: number; weekly_credits: number } | null {
  const read = (text: string) => (/^\s*\d+\s*$/.test(text) ? Number.parseInt(text, 10) : Number.NaN);
  const d = read(daily);
  const w = read(weekly);
  if (Number.isNaN(d) || Number.isNaN(w)) return null;
  return { daily_credits: d, weekly_credits: w };
}

export interface PromoForm {
  code: string;
  sponsor_name: string;
  daily_limit_credits: string;
  weekly_limit_credits: string;
  duration_days: string;
  max_redemptions: string;
  expires_at: string;
}

export const EMPTY_PROMO_FORM: PromoForm = {
  code: '',
  sponsor_name: '',
  daily_limit_credits: '100',
  weekly_limit_credits: '500',
  duration_days: '30',
  max_redemptions: '',
  expires_at: '',
};

const numberOr0 = (text: string) => {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? 0 : n;
};

export type PromoProblem = 'validationRequired' | 'validationNumbers';

/** The creation payload, or the message key of what is wrong. */
export function promoPayload(
  form: PromoForm,
): { ok: true; value: Omit<PromoCodeRecord, 'id' | 'redemption_count'> } | { ok: false; problem: PromoProblem } {
  const code = form.code.trim();
  const sponsor = form.sponsor_name.trim();
  if (!code || !sponsor) return { ok: false, problem: 'validationRequired' };
  const daily = numberOr0(form.daily_limit_credits);
  const weekly = numberOr0(form.weekly_limit_credits);
  const duration = numberOr0(form.duration_days);
  if (daily < 0 || weekly < 0 || duration <= 0) return { ok: false, problem: 'validationNumbers' };
  const max = form.max_redemptions.trim();
  return {
    ok: true,
    value: {
      code,
      sponsor_name: sponsor,
      daily_limit_credits: daily,
      weekly_limit_credits: weekly,
      duration_days: duration,
      max_redemptions: max === '' ? null : numberOr0(max),
      expires_at: form.expires_at ? new Date(`${form.expires_at}T00:00:00Z`).toISOString() : null,
      active: true,
    },
  };
}

export interface PromoStatus {
  live: boolean;
  disabled: boolean;
  expired: boolean;
  exhausted: boolean;
}

export function promoStatus(code: PromoCodeRecord, now: number): PromoStatus {
  const disabled = !code.active;
  const expired = code.expires_at !== null && Date.parse(code.expires_at) < now;
  const exhausted = code.max_redemptions !== null && code.redemption_count >= code.max_redemptions;
  return { live: !disabled && !expired && !exhausted, disabled, expired, exhausted };
}
