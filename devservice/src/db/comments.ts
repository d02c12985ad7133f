// Page comments with one level of replies, and per-page notification mutes.
import type { Db } from "./database.js";
import { newId } from "../util.js";

export interface CommentRow {
  id: string;
  page_id: string;
  parent_id: string | null;
  block_id: string | null;
  author_id: string | null;
  content: string;
  resolved_at: string | null;
  created_at: string;
  updated_at: string;
  author_name?: string | null;
}

export interface CommentRecord {
  id: string;
  content: string;
  author_id: string | null;
  author_name: string | null;
  parent_id: string | null;
  block_id: string | null;
  resolved_at: string | null;
  replies: CommentRecord[];
  created_at: string;
  updated_at: string;
}

/** How a comment whose author deleted the account names its author. */
const DELETED_AUTHOR = "Deleted user";

function record(row: CommentRow): CommentRecord {
  return {
    id: row.id,
    content: row.content,
    author_id: row.author_id,
    author_name: row.author_id === null ? DELETED_AUTHOR : (row.author_name ?? null),
    parent_id: row.parent_id,
    block_id: row.block_id,
    resolved_at: row.resolved_at,
    replies: [],
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

/** Top-level comments in creation order, each with its replies. */
export function listComments(db: Db, pageId: string): CommentRecord[] {
  const rows = db
    .prepare(
      `SELECT c.*, u.name AS author_name FROM comments c LEFT JOIN users u ON u.id = c.author_id
       WHERE c.page_id = ? ORDER BY c.created_at, c.rowid`,
    )
    .all(pageId) as CommentRow[];
  const byId = new Map<string, CommentRecord>();
  const top: CommentRecord[] = [];
  for (const row of rows) byId.set(row.id, record(row));
  for (const row of rows) {
    const rec = byId.get(row.id)!;
    const parent = row.parent_id ? byId.get(row.parent_id) : undefined;
    if (parent) parent.replies.push(rec);
    else top.push(rec);
  }
  return top;
}

export function findComment(db: Db, pageId: string, id: string): CommentRow | undefined {
  return db.prepare("SELECT * FROM comments WHERE id = ? AND page_id = ?").get(id, pageId) as CommentRow | undefined;
}

export function insertComment(
  db: Db,
  c: { pageId: string; parentId: string | null; blockId: string | null; authorId: string; content: string },
  now: string,
): string {
  const id = newId();
  db.prepare(
    `INSERT INTO comments (id, page_id, parent_id, block_id, author_id, content, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, c.pageId, c.parentId, c.blockId, c.authorId, c.content, now, now);
  return id;
}

export function updateCommentContent(db: Db, id: string, content: string, now: string): void {
  db.prepare("UPDATE comments SET content = ?, updated_at = ? WHERE id = ?").run(content, now, id);
}

export function setResolved(db: Db, id: string, at: string | null): void {
  db.prepare("UPDATE comments SET resolved_at = ? WHERE id = ?").run(at, id);
}

export function deleteComment(db: Db, id: string): void {
  db.prepare("DELETE FROM comments WHERE id = ?").run(id);
}

/** People who took part in a thread (its author and those who replied). */
export function threadParticipants(db: Db, rootId: string): string[] {
  const rows = db
    .prepare("SELECT DISTINCT author_id FROM comments WHERE (id = ? OR parent_id = ?) AND author_id IS NOT NULL")
    .all(rootId, rootId) as { author_id: string }[];
  return rows.map((r) => r.author_id);
}

export function isMuted(db: Db, userId: string, pageId: string): boolean {
  return db.prepare("SELECT 1 FROM page_mutes WHERE user_id = ? AND page_id = ?").get(userId, pageId) !== undefined;
}

export function setMuted(db: Db, userId: string, pageId: string, muted: boolean): void {
  if (muted) db.prepare("INSERT OR IGNORE INTO page_mutes (user_id, page_id) VALUES (?, ?)").run(userId, pageId);
  else db.prepare("DELETE FROM page_mutes WHERE user_id = ? AND page_id = ?").run(userId, pageId);
}
