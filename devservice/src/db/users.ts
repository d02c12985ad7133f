// Users, their preferences and assistant settings.
import type { Db } from "./database.js";
import { newId, parseJsonColumn, type JsonObject } from "../util.js";

export interface UserRow {
  id: string;
  email: string;
  name: string;
  password_hash: string | null;
  is_admin: number;
  preferences: string;
  ai_consented_at: string | null;
  ai_daily_credits: number | null;
  ai_weekly_credits: number | null;
  promo_code_id: string | null;
  promo_expires_at: string | null;
  created_at: string;
  updated_at: string;
}

export interface UserRecord {
  id: string;
  email: string;
  name: string;
  is_admin: boolean;
}

export function userRecord(row: UserRow): UserRecord {
  return { id: row.id, email: row.email, name: row.name, is_admin: row.is_admin === 1 };
}

export function findUserById(db: Db, id: string): UserRow | undefined {
  return db.prepare("SELECT * FROM users WHERE id = ?").get(id) as UserRow | undefined;
}

export function findUserByEmail(db: Db, email: string): UserRow | undefined {
  return db.prepare("SELECT * FROM users WHERE email = ?").get(email.trim()) as UserRow | undefined;
}

export function insertUser(
  db: Db,
  user: { email: string; name: string; passwordHash: string | null; isAdmin: boolean },
  now: string,
): UserRow {
  const id = newId();
  db.prepare(
    `INSERT INTO users (id, email, name, password_hash, is_admin, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, user.email.trim(), user.name, user.passwordHash, user.isAdmin ? 1 : 0, now, now);
  return findUserById(db, id)!;
}

export function updateUserName(db: Db, id: string, name: string, now: string): void {
  db.prepare("UPDATE users SET name = ?, updated_at = ? WHERE id = ?").run(name, now, id);
}

export function updatePasswordHash(db: Db, id: string, hash: string, now: string): void {
  db.prepare("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?").run(hash, now, id);
}

export function deleteUser(db: Db, id: string): void {
  db.prepare("DELETE FROM users WHERE id = ?").run(id);
}

export function countUsers(db: Db): number {
  return (db.prepare("SELECT COUNT(*) AS n FROM users").get() as { n: number }).n;
}

export function listUsers(db: Db): UserRow[] {
  return db.prepare("SELECT * FROM users ORDER BY created_at, email").all() as UserRow[];
}

export function getPreferences(row: UserRow): JsonObject {
  const parsed = parseJsonColumn(row.preferences, {});
  const prefs: JsonObject = typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? parsed : {};
  return { pinned_toolbar_items: [], ai_settings: {}, ...prefs };
}

export function savePreferences(db: Db, id: string, prefs: JsonObject, now: string): void {
  db.prepare("UPDATE users SET preferences = ?, updated_at = ? WHERE id = ?").run(JSON.stringify(prefs), now, id);
}

export function setAiConsent(db: Db, id: string, at: string | null): void {
  db.prepare("UPDATE users SET ai_consented_at = ? WHERE id = ?").run(at, id);
}

export function setAiLimits(db: Db, id: string, daily: number, weekly: number): void {
  db.prepare("UPDATE users SET ai_daily_credits = ?, ai_weekly_credits = ? WHERE id = ?").run(daily, weekly, id);
}

export function setUserPromo(
  db: Db,
  id: string,
  promoId: string,
  expiresAt: string,
  daily: number,
  weekly: number,
): void {
  db.prepare(
    `UPDATE users SET promo_code_id = ?, promo_expires_at = ?, ai_daily_credits = ?, ai_weekly_credits = ?
     WHERE id = ?`,
  ).run(promoId, expiresAt, daily, weekly, id);
}
