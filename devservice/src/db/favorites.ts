// Favourite pages of each user.
import type { Db } from "./database.js";
import { newId } from "../util.js";

export interface FavoriteRecord {
  id: string;
  user_id: string;
  page_id: string;
  position: number;
  page_title: string;
  page_icon: string | null;
  page_type: string;
  page_workspace_id: string;
  created_at: string;
}

const FAVORITE_SELECT = `SELECT f.id, f.user_id, f.page_id, f.position, p.title AS page_title, p.icon AS page_icon,
  p.page_type, p.workspace_id AS page_workspace_id, f.created_at
  FROM favorites f JOIN pages p ON p.id = f.page_id`;

export function listFavorites(db: Db, userId: string): FavoriteRecord[] {
  return db
    .prepare(`${FAVORITE_SELECT} WHERE f.user_id = ? AND p.deleted_at IS NULL ORDER BY f.position, f.created_at`)
    .all(userId) as FavoriteRecord[];
}

export function addFavorite(db: Db, userId: string, pageId: string, now: string): FavoriteRecord {
  const max = db.prepare("SELECT MAX(position) AS m FROM favorites WHERE user_id = ?").get(userId) as {
    m: number | null;
  };
  db.prepare(
    `INSERT INTO favorites (id, user_id, page_id, position, created_at) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT (user_id, page_id) DO NOTHING`,
  ).run(newId(), userId, pageId, max.m === null ? 0 : max.m + 1, now);
  return db.prepare(`${FAVORITE_SELECT} WHERE f.user_id = ? AND f.page_id = ?`).get(userId, pageId) as FavoriteRecord;
}

export function removeFavorite(db: Db, userId: string, pageId: string): void {
  db.prepare("DELETE FROM favorites WHERE user_id = ? AND page_id = ?").run(userId, pageId);
}
