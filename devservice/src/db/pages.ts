// Pages: the tree, trash, locking and search.
import type { Db } from "./database.js";
import { newId, parseJsonColumn, likePattern, type Json } from "../util.js";
import { documentText } from "../rules/document_text.js";

export interface PageRow {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  title: string;
  icon: string | null;
  cover_image: string;
  content: string | null;
  content_text: string;
  position: number;
  page_type: "document" | "database";
  page_width: string;
  created_by: string | null;
  created_at: string;
  updated_at: string;
  locked_by: string | null;
  locked_at: string | null;
  deleted_at: string | null;
  deleted_root: string | null;
  locked_by_name?: string | null;
}

export type Permission = "view" | "edit";

export interface PageRecord {
  id: string;
  workspace_id: string;
  parent_id: string | null;
  position: number;
  title: string;
  icon: string | null;
  cover_image: string;
  content?: Json;
  page_type: string;
  page_width: string;
  locked_by: string | null;
  locked_at: string | null;
  locked_by_name: string | null;
  permission?: Permission;
  created_by: string | null;
  created_at: string;
  updated_at: string;
  deleted_at?: string;
}

const PAGE_SELECT = `SELECT p.*, lu.name AS locked_by_name FROM pages p LEFT JOIN users lu ON lu.id = p.locked_by`;
// The list form leaves the content columns out: a list of 10,000 pages stays small.
const PAGE_LIST_SELECT = `SELECT p.id, p.workspace_id, p.parent_id, p.title, p.icon, p.cover_image, p.position, p.page_type,
  p.page_width, p.created_by, p.created_at, p.updated_at, p.locked_by, p.locked_at, p.deleted_at, lu.name AS locked_by_name
  FROM pages p LEFT JOIN users lu ON lu.id = p.locked_by`;

export function pageRecord(row: PageRow, opts: { withContent: boolean; permission?: Permission }): PageRecord {
  const record: PageRecord = {
    id: row.id,
    workspace_id: row.workspace_id,
    parent_id: row.parent_id,
    position: row.position,
    title: row.title,
    icon: row.icon,
    cover_image: row.cover_image,
    page_type: row.page_type,
    page_width: row.page_width,
    locked_by: row.locked_by,
    locked_at: row.locked_at,
    locked_by_name: row.locked_by_name ?? null,
    created_by: row.created_by,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
  if (opts.withContent) record.content = parseJsonColumn(row.content, null);
  if (opts.permission) record.permission = opts.permission;
  if (row.deleted_at) record.deleted_at = row.deleted_at;
  return record;
}

export function findPage(db: Db, id: string): PageRow | undefined {
  return db.prepare(`${PAGE_SELECT} WHERE p.id = ?`).get(id) as PageRow | undefined;
}

/**
 * The live pages of a workspace as JSON text built by SQLite, without content: a listing of 10,000 pages then costs one string
 * instead of 10,000 row objects and their serialisation.
 */
export function listLivePagesJson(db: Db, workspaceId: string, permission: Permission | undefined): string {
  const withPermission = permission === undefined ? "" : ", 'permission', @permission";
  const row = db
    .prepare(
      `SELECT json_group_array(json_object(
         'id', p.id, 'workspace_id', p.workspace_id, 'parent_id', p.parent_id, 'position', p.position, 'title', p.title,
         'icon', p.icon, 'cover_image', p.cover_image, 'page_type', p.page_type, 'page_width', p.page_width,
         'locked_by', p.locked_by, 'locked_at', p.locked_at, 'locked_by_name', lu.name, 'created_by', p.created_by,
         'created_at', p.created_at, 'updated_at', p.updated_at${withPermission})
         ORDER BY p.parent_id, p.position, p.created_at) AS list
       FROM pages p LEFT JOIN users lu ON lu.id = p.locked_by
       WHERE p.workspace_id = @workspace AND p.deleted_at IS NULL`,
    )
    .get(permission === undefined ? { workspace: workspaceId } : { workspace: workspaceId, permission }) as {
    list: string;
  };
  return row.list;
}

export function nextPosition(db: Db, workspaceId: string, parentId: string | null): number {
  const row = db
    .prepare("SELECT MAX(position) AS m FROM pages WHERE workspace_id = ? AND parent_id IS ? AND deleted_at IS NULL")
    .get(workspaceId, parentId) as { m: number | null };
  return row.m === null ? 0 : Math.floor(row.m) + 1;
}

export interface NewPage {
  workspaceId: string;
  parentId: string | null;
  title: string;
  icon: string | null;
  coverImage?: string;
  content: Json | undefined;
  pageType: "document" | "database";
  pageWidth?: string;
  position?: number;
  createdBy: string;
}

export function insertPage(db: Db, page: NewPage, now: string): PageRow {
  const id = newId();
  const content = page.content === undefined ? null : JSON.stringify(page.content);
  db.prepare(
    `INSERT INTO pages (id, workspace_id, parent_id, title, icon, cover_image, content, content_text, position, page_type,
       page_width, created_by, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    id,
    page.workspaceId,
    page.parentId,
    page.title,
    page.icon,
    page.coverImage ?? "",
    content,
    documentText(page.content ?? null),
    page.position ?? nextPosition(db, page.workspaceId, page.parentId),
    page.pageType,
    page.pageWidth ?? "md",
    page.createdBy,
    now,
    now,
  );
  return findPage(db, id)!;
}

export interface PageChange {
  title?: string;
  icon?: string | null;
  cover_image?: string;
  content?: Json;
  position?: number;
  page_width?: string;
  parent_id?: string | null;
}

export function updatePage(db: Db, id: string, change: PageChange, now: string): void {
  const sets: string[] = [];
  const values: unknown[] = [];
  const put = (column: string, value: unknown) => {
    sets.push(`${column} = ?`);
    values.push(value);
  };
  if (change.title !== undefined) put("title", change.title);
  if (change.icon !== undefined) put("icon", change.icon);
  if (change.cover_image !== undefined) put("cover_image", change.cover_image);
  if (change.content !== undefined) {
    put("content", JSON.stringify(change.content));
    put("content_text", documentText(change.content));
  }
  if (change.position !== undefined) put("position", change.position);
  if (change.page_width !== undefined) put("page_width", change.page_width);
  if (change.parent_id !== undefined) put("parent_id", change.parent_id);
  put("updated_at", now);
  db.prepare(`UPDATE pages SET ${sets.join(", ")} WHERE id = ?`).run(...values, id);
}

/** Ids of the page and every page below it, the page first. */
export function subtreeIds(db: Db, id: string): string[] {
  const rows = db
    .prepare(
      `WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT p.id FROM pages p JOIN tree t ON p.parent_id = t.id)
       SELECT id FROM tree`,
    )
    .all(id) as { id: string }[];
  return rows.map((r) => r.id);
}

/** Ids of the page's ancestors, nearest first. */
export function ancestorIds(db: Db, id: string): string[] {
  const rows = db
    .prepare(
      `WITH RECURSIVE up(id, parent_id, depth) AS (
         SELECT id, parent_id, 0 FROM pages WHERE id = ?
         UNION ALL SELECT p.id, p.parent_id, up.depth + 1 FROM pages p JOIN up ON p.id = up.parent_id WHERE up.depth < 1000)
       SELECT id FROM up WHERE depth > 0 ORDER BY depth`,
    )
    .all(id) as { id: string }[];
  return rows.map((r) => r.id);
}

/** Moves the page and the live pages below it to the trash as one batch. */
export function trashPage(db: Db, id: string, now: string): void {
  const ids = subtreeIds(db, id);
  const stmt = db.prepare("UPDATE pages SET deleted_at = ?, deleted_root = ? WHERE id = ? AND deleted_at IS NULL");
  for (const pageId of ids) stmt.run(now, id, pageId);
}

/** Brings a trashed batch back; the page goes to the top level when its parent is gone or trashed. */
export function restorePage(db: Db, id: string, now: string): void {
  const page = findPage(db, id);
  if (!page) return;
  db.prepare("UPDATE pages SET deleted_at = NULL, deleted_root = NULL, updated_at = ? WHERE deleted_root = ?").run(
    now,
    id,
  );
  if (page.parent_id) {
    const parent = findPage(db, page.parent_id);
    if (!parent || parent.deleted_at) db.prepare("UPDATE pages SET parent_id = NULL WHERE id = ?").run(id);
  }
}

export function purgePage(db: Db, id: string): string[] {
  const ids = subtreeIds(db, id);
  db.prepare("DELETE FROM pages WHERE id = ?").run(id);
  return ids;
}

export function listTrash(db: Db, workspaceId: string): PageRow[] {
  return db
    .prepare(
      `${PAGE_LIST_SELECT} WHERE p.workspace_id = ? AND p.deleted_at IS NOT NULL AND p.deleted_root = p.id
              ORDER BY p.deleted_at DESC`,
    )
    .all(workspaceId) as PageRow[];
}

/** Roots of trash batches older than the cut-off. */
export function expiredTrashRoots(db: Db, cutoff: string): string[] {
  const rows = db
    .prepare("SELECT id FROM pages WHERE deleted_at IS NOT NULL AND deleted_root = id AND deleted_at < ?")
    .all(cutoff) as { id: string }[];
  return rows.map((r) => r.id);
}

export function setLock(db: Db, id: string, userId: string | null, now: string): void {
  db.prepare("UPDATE pages SET locked_by = ?, locked_at = ? WHERE id = ?").run(userId, userId ? now : null, id);
}

export function searchPages(db: Db, workspaceId: string, query: string, limit = 50): PageRow[] {
  const pattern = likePattern(query);
  return db
    .prepare(
      `SELECT id, title, icon, content_text FROM pages
       WHERE workspace_id = ? AND deleted_at IS NULL
         AND (title LIKE ? ESCAPE '\\' OR content_text LIKE ? ESCAPE '\\')
       ORDER BY (title LIKE ? ESCAPE '\\') DESC, updated_at DESC LIMIT ?`,
    )
    .all(workspaceId, pattern, pattern, pattern, limit) as PageRow[];
}

export function countPagesCreatedBy(db: Db, userId: string): number {
  return (db.prepare("SELECT COUNT(*) AS n FROM pages WHERE created_by = ?").get(userId) as { n: number }).n;
}
