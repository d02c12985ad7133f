// Promotion codes with their redemptions, and the default pages cloned into new workspaces.
import type { Db } from "./database.js";
import { newId, parseJsonColumn, type Json } from "../util.js";

export interface PromoCodeRow {
  id: string;
  code: string;
  sponsor_name: string;
  daily_limit_credits: number;
  weekly_limit_credits: number;
  duration_days: number;
  max_redemptions: number | null;
  expires_at: string | null;
  active: number;
  created_at: string;
}

export interface PromoCodeRecord extends Omit<PromoCodeRow, "active"> {
  active: boolean;
  redemption_count: number;
}

const PROMO_SELECT = `SELECT c.*, (SELECT COUNT(*) FROM promo_redemptions r WHERE r.promo_code_id = c.id) AS redemption_count
  FROM promo_codes c`;

const promoRecord = (row: PromoCodeRow & { redemption_count: number }): PromoCodeRecord => ({
  ...row,
  active: row.active === 1,
});

export function listPromoCodes(db: Db): PromoCodeRecord[] {
  return (
    db.prepare(`${PROMO_SELECT} ORDER BY c.created_at DESC`).all() as (PromoCodeRow & { redemption_count: number })[]
  ).map(promoRecord);
}

export function findPromoCode(db: Db, id: string): PromoCodeRecord | undefined {
  const row = db.prepare(`${PROMO_SELECT} WHERE c.id = ?`).get(id) as
    (PromoCodeRow & { redemption_count: number }) | undefined;
  return row && promoRecord(row);
}

export function findPromoByCode(db: Db, code: string): PromoCodeRecord | undefined {
  const row = db.prepare(`${PROMO_SELECT} WHERE c.code = ?`).get(code.trim()) as
    (PromoCodeRow & { redemption_count: number }) | undefined;
  return row && promoRecord(row);
}

export type PromoFields = Omit<PromoCodeRow, "id" | "created_at">;

export function insertPromoCode(db: Db, fields: PromoFields, now: string): string {
  const id = newId();
  db.prepare(
    `INSERT INTO promo_codes (id, code, sponsor_name, daily_limit_credits, weekly_limit_credits, duration_days, max_redemptions,
       expires_at, active, created_at)
     VALUES (@id, @code, @sponsor_name, @daily_limit_credits, @weekly_limit_credits, @duration_days, @max_redemptions,
       @expires_at, @active, @created_at)`,
  ).run({ ...fields, id, created_at: now });
  return id;
}

export function updatePromoCode(db: Db, id: string, fields: Partial<PromoFields>): void {
  const entries = Object.entries(fields).filter(([, v]) => v !== undefined);
  if (entries.length === 0) return;
  // Column names come from the fixed PromoFields keys chosen by the caller, never from request keys.
  const sets = entries.map(([k]) => `${k} = @${k}`).join(", ");
  db.prepare(`UPDATE promo_codes SET ${sets} WHERE id = @id`).run({ ...Object.fromEntries(entries), id });
}

export function deletePromoCode(db: Db, id: string): boolean {
  return db.prepare("DELETE FROM promo_codes WHERE id = ?").run(id).changes === 1;
}

export function insertRedemption(db: Db, promoId: string, userId: string, now: string): void {
  db.prepare(
    "INSERT OR IGNORE INTO promo_redemptions (id, promo_code_id, user_id, created_at) VALUES (?, ?, ?, ?)",
  ).run(newId(), promoId, userId, now);
}

export interface TemplateRow {
  id: string;
  title: string;
  icon: string | null;
  page_type: string;
  content: string | null;
  database_snapshots: string;
  position: number;
  created_at: string;
}

export interface TemplateRecord {
  id: string;
  title: string;
  icon: string | null;
  page_type: string;
  database_snapshots: Json;
  position: number;
  created_at: string;
}

export const templateRecord = (row: TemplateRow): TemplateRecord => ({
  id: row.id,
  title: row.title,
  icon: row.icon,
  page_type: row.page_type,
  database_snapshots: parseJsonColumn(row.database_snapshots, []),
  position: row.position,
  created_at: row.created_at,
});

export function listTemplates(db: Db): TemplateRow[] {
  return db.prepare("SELECT * FROM default_page_templates ORDER BY position, created_at").all() as TemplateRow[];
}

export function insertTemplate(
  db: Db,
  t: { title: string; icon: string | null; pageType: string; content: string | null; snapshots: readonly object[] },
  now: string,
): TemplateRow {
  const id = newId();
  const max = db.prepare("SELECT MAX(position) AS m FROM default_page_templates").get() as { m: number | null };
  db.prepare(
    `INSERT INTO default_page_templates (id, title, icon, page_type, content, database_snapshots, position, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, t.title, t.icon, t.pageType, t.content, JSON.stringify(t.snapshots), max.m === null ? 0 : max.m + 1, now);
  return db.prepare("SELECT * FROM default_page_templates WHERE id = ?").get(id) as TemplateRow;
}

export function deleteTemplate(db: Db, id: string): boolean {
  return db.prepare("DELETE FROM default_page_templates WHERE id = ?").run(id).changes === 1;
}

export function reorderTemplates(db: Db, ids: string[]): void {
  const stmt = db.prepare("UPDATE default_page_templates SET position = ? WHERE id = ?");
  ids.forEach((id, i) => stmt.run(i, id));
}
