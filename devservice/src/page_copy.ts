// Copies of pages with their databases: page duplication and the default pages of new workspaces.
import type { Db } from "./db/database.js";
import { findPage, insertPage, type PageRow } from "./db/pages.js";
import {
  databaseRecord,
  findDatabaseByPage,
  insertDatabase,
  insertProperty,
  insertRow,
  insertView,
  listRows,
  type DatabaseRecord,
} from "./db/databases.js";
import { newId, parseJsonColumn, type Json, type JsonObject } from "./util.js";

/** Replaces every string equal to an old id by its new id, keys included. */
function remapIds(value: Json, ids: Map<string, string>): Json {
  if (typeof value === "string") return ids.get(value) ?? value;
  if (Array.isArray(value)) return value.map((v) => remapIds(v, ids));
  if (value && typeof value === "object") {
    const out: JsonObject = {};
    for (const [k, v] of Object.entries(value)) out[ids.get(k) ?? k] = remapIds(v, ids);
    return out;
  }
  return value;
}

export interface DatabaseSnapshot {
  title: string;
  properties: { id: string; name: string; type: string; config: Json }[];
  views: { id: string; name: string; type: string; config: Json }[];
  rows: { cells: JsonObject }[];
}

export function snapshotDatabase(db: Db, record: DatabaseRecord): DatabaseSnapshot {
  return {
    title: record.title,
    properties: record.properties.map((p) => ({ id: p.id, name: p.name, type: p.type, config: p.config })),
    views: record.views.map((v) => ({ id: v.id, name: v.name, type: v.type, config: v.config })),
    rows: listRows(db, record.id).map((r) => ({ cells: r.cells })),
  };
}

/** Builds a database from a snapshot under the given page, with fresh ids for its columns and views. */
export function restoreDatabase(db: Db, snap: DatabaseSnapshot, page: PageRow, userId: string, now: string): void {
  const database = insertDatabase(
    db,
    { workspaceId: page.workspace_id, pageId: page.id, title: snap.title, createdBy: userId },
    now,
  );
  const ids = new Map<string, string>();
  for (const p of snap.properties) ids.set(p.id, newId());
  for (const v of snap.views) ids.set(v.id, newId());
  snap.properties.forEach((p, i) =>
    insertProperty(
      db,
      {
        databaseId: database.id,
        id: ids.get(p.id)!,
        name: p.name,
        type: p.type,
        config: remapIds(p.config, ids),
        position: i,
      },
      now,
    ),
  );
  for (const v of snap.views) {
    insertView(
      db,
      {
        databaseId: database.id,
        id: ids.get(v.id)!,
        name: v.name,
        type: v.type,
        config: remapIds(v.config, ids),
        createdBy: userId,
      },
      now,
    );
  }
  snap.rows.forEach((r, i) => {
    const cells = remapIds(r.cells, ids) as JsonObject;
    insertRow(db, { databaseId: database.id, cells, createdBy: userId, position: i }, now);
  });
}

/** Copies a page, its database and the live pages below it; the copy lands right after the original. */
export function duplicatePageTree(db: Db, source: PageRow, userId: string, now: string): PageRow {
  const copy = copyOne(
    db,
    source,
    source.parent_id,
    `${source.title || "Untitled"} (copy)`,
    source.position + 0.5,
    userId,
    now,
  );
  return copy;
}

function copyOne(
  db: Db,
  source: PageRow,
  parentId: string | null,
  title: string,
  position: number | undefined,
  userId: string,
  now: string,
): PageRow {
  const full = findPage(db, source.id)!;
  const copy = insertPage(
    db,
    {
      workspaceId: full.workspace_id,
      parentId,
      title,
      icon: full.icon,
      coverImage: full.cover_image,
      content: parseJsonColumn(full.content, null) ?? undefined,
      pageType: full.page_type,
      pageWidth: full.page_width,
      position,
      createdBy: userId,
    },
    now,
  );
  const database = findDatabaseByPage(db, full.id);
  if (database) restoreDatabase(db, snapshotDatabase(db, databaseRecord(db, database)), copy, userId, now);
  const children = db
    .prepare("SELECT id FROM pages WHERE parent_id = ? AND deleted_at IS NULL ORDER BY position")
    .all(full.id) as { id: string }[];
  for (const child of children) {
    const row = findPage(db, child.id)!;
    copyOne(db, row, copy.id, row.title, row.position, userId, now);
  }
  return copy;
}
