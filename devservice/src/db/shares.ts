// Pages shared with people, and public share links.
import type { Db } from "./database.js";
import { newId } from "../util.js";
import type { Permission } from "./pages.js";

export interface ShareRecord {
  id: string;
  page_id: string;
  user_id: string;
  user_name: string;
  user_email: string;
  email: string;
  permission: Permission;
  created_at: string;
}

/** The public link as one of the page's shares: no person, and its token (which is also its id). */
export interface LinkShareRecord {
  id: string;
  page_id: string;
  user_id: null;
  user_name: null;
  user_email: null;
  email: null;
  permission: Permission;
  token: string;
  created_at: string;
}

const SHARE_SELECT = `SELECT s.id, s.page_id, s.user_id, u.name AS user_name, u.email AS user_email, u.email AS email, s.permission,
  s.created_at FROM page_shares s JOIN users u ON u.id = s.user_id`;

/** People's shares and public links of the page, oldest first. */
export function listShares(db: Db, pageId: string): (ShareRecord | LinkShareRecord)[] {
  const people = db.prepare(`${SHARE_SELECT} WHERE s.page_id = ? ORDER BY s.created_at`).all(pageId) as ShareRecord[];
  const links = (
    db
      .prepare("SELECT token, page_id, permission, created_at FROM share_links WHERE page_id = ? ORDER BY created_at")
      .all(pageId) as {
      token: string;
      page_id: string;
      permission: Permission;
      created_at: string;
    }[]
  ).map((l): LinkShareRecord => ({
    id: l.token,
    page_id: l.page_id,
    user_id: null,
    user_name: null,
    user_email: null,
    email: null,
    permission: l.permission,
    token: l.token,
    created_at: l.created_at,
  }));
  return [...people, ...links].sort((x, y) => (x.created_at < y.created_at ? -1 : x.created_at > y.created_at ? 1 : 0));
}

export function findShare(db: Db, pageId: string, shareId: string): ShareRecord | undefined {
  return db.prepare(`${SHARE_SELECT} WHERE s.page_id = ? AND s.id = ?`).get(pageId, shareId) as ShareRecord | undefined;
}

export function upsertShare(
  db: Db,
  pageId: string,
  userId: string,
  permission: Permission,
  by: string,
  now: string,
): void {
  db.prepare(
    `INSERT INTO page_shares (id, page_id, user_id, permission, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?)
     ON CONFLICT (page_id, user_id) DO UPDATE SET permission = excluded.permission`,
  ).run(newId(), pageId, userId, permission, by, now);
}

export function setSharePermission(db: Db, shareId: string, permission: Permission): void {
  db.prepare("UPDATE page_shares SET permission = ? WHERE id = ?").run(permission, shareId);
}

export function deleteShare(db: Db, shareId: string): void {
  db.prepare("DELETE FROM page_shares WHERE id = ?").run(shareId);
}

/** The strongest permission that a share of any of the pages gives the user. */
export function sharePermission(db: Db, userId: string, pageIds: string[]): Permission | undefined {
  if (pageIds.length === 0) return undefined;
  const marks = pageIds.map(() => "?").join(",");
  const rows = db
    .prepare(`SELECT permission FROM page_shares WHERE user_id = ? AND page_id IN (${marks})`)
    .all(userId, ...pageIds) as { permission: Permission }[];
  if (rows.some((r) => r.permission === "edit")) return "edit";
  return rows.length > 0 ? "view" : undefined;
}

export function pagesSharedWith(db: Db, userId: string): { page_id: string; permission: Permission }[] {
  return db
    .prepare(
      `SELECT s.page_id, s.permission FROM page_shares s JOIN pages p ON p.id = s.page_id
       WHERE s.user_id = ? AND p.deleted_at IS NULL ORDER BY s.created_at DESC`,
    )
    .all(userId) as { page_id: string; permission: Permission }[];
}

export interface ShareLinkRow {
  token: string;
  page_id: string;
  permission: Permission;
}

export function findLinkForPage(db: Db, pageId: string): ShareLinkRow | undefined {
  return db
    .prepare("SELECT token, page_id, permission FROM share_links WHERE page_id = ? ORDER BY created_at LIMIT 1")
    .get(pageId) as ShareLinkRow | undefined;
}

export function insertLink(
  db: Db,
  token: string,
  pageId: string,
  permission: Permission,
  by: string,
  now: string,
): void {
  db.prepare("INSERT INTO share_links (token, page_id, permission, created_by, created_at) VALUES (?, ?, ?, ?, ?)").run(
    token,
    pageId,
    permission,
    by,
    now,
  );
}

export function deleteLink(db: Db, pageId: string, token: string): boolean {
  return db.prepare("DELETE FROM share_links WHERE page_id = ? AND token = ?").run(pageId, token).changes === 1;
}

export function findLink(db: Db, token: string): ShareLinkRow | undefined {
  return db.prepare("SELECT token, page_id, permission FROM share_links WHERE token = ?").get(token) as
    ShareLinkRow | undefined;
}
