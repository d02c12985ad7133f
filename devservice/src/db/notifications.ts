// Notifications of comments, replies, mentions, shares and invitations.
import type { Db } from "./database.js";
import { newId } from "../util.js";

export type NotificationType = "comment" | "comment_reply" | "mention" | "share" | "invitation";

export interface NotificationRecord {
  id: string;
  type: NotificationType;
  title: string;
  body: string;
  page_id: string | null;
  comment_id: string | null;
  actor_id: string | null;
  read_at: string | null;
  created_at: string;
}

export interface NewNotification {
  userId: string;
  type: NotificationType;
  title: string;
  body: string;
  pageId: string | null;
  commentId: string | null;
  actorId: string | null;
}

export function insertNotification(db: Db, n: NewNotification, now: string): void {
  db.prepare(
    `INSERT INTO notifications (id, user_id, type, title, body, page_id, comment_id, actor_id, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(newId(), n.userId, n.type, n.title, n.body, n.pageId, n.commentId, n.actorId, now);
}

const COLUMNS = "id, type, title, body, page_id, comment_id, actor_id, read_at, created_at";

export function listNotifications(db: Db, userId: string, unreadOnly: boolean): NotificationRecord[] {
  const filter = unreadOnly ? "AND read_at IS NULL" : "";
  return db
    .prepare(
      `SELECT ${COLUMNS} FROM notifications WHERE user_id = ? ${filter} ORDER BY created_at DESC, rowid DESC LIMIT 200`,
    )
    .all(userId) as NotificationRecord[];
}

export function countUnread(db: Db, userId: string): number {
  return (
    db.prepare("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL").get(userId) as {
      n: number;
    }
  ).n;
}

/** False when the notification is not the user's. */
export function markRead(db: Db, userId: string, id: string, now: string): boolean {
  const found = db.prepare("SELECT 1 FROM notifications WHERE id = ? AND user_id = ?").get(id, userId);
  if (!found) return false;
  db.prepare("UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ?").run(now, id);
  return true;
}

export function markAllRead(db: Db, userId: string, now: string): void {
  db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL").run(now, userId);
}

export function deleteNotification(db: Db, userId: string, id: string): boolean {
  return db.prepare("DELETE FROM notifications WHERE id = ? AND user_id = ?").run(id, userId).changes === 1;
}

export function clearNotifications(db: Db, userId: string): void {
  db.prepare("DELETE FROM notifications WHERE user_id = ?").run(userId);
}
