// Page version snapshots: one per minute per page at most; edits within the minute update it.
import type { Db } from "./database.js";
import { newId } from "../util.js";

export const VERSION_INTERVAL_MS = 60_000;

export interface VersionRow {
  id: string;
  page_id: string;
  title: string;
  content: string | null;
  created_by: string | null;
  created_at: string;
}

export function snapshotPage(
  db: Db,
  pageId: string,
  title: string,
  content: string | null,
  userId: string,
  now: Date,
): void {
  const latest = db
    .prepare("SELECT id, created_at FROM page_versions WHERE page_id = ? ORDER BY created_at DESC LIMIT 1")
    .get(pageId) as { id: string; created_at: string } | undefined;
  const nowIso = now.toISOString();
  if (latest && now.getTime() - Date.parse(latest.created_at) < VERSION_INTERVAL_MS) {
    db.prepare("UPDATE page_versions SET title = ?, content = ?, created_by = ? WHERE id = ?").run(
      title,
      content,
      userId,
      latest.id,
    );
    return;
  }
  db.prepare(
    "INSERT INTO page_versions (id, page_id, title, content, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?)",
  ).run(newId(), pageId, title, content, userId, nowIso);
}

export function listVersions(
  db: Db,
  pageId: string,
): { id: string; created_at: string; created_by: string | null; title: string }[] {
  return db
    .prepare("SELECT id, created_at, created_by, title FROM page_versions WHERE page_id = ? ORDER BY created_at DESC")
    .all(pageId) as { id: string; created_at: string; created_by: string | null; title: string }[];
}

export function findVersion(db: Db, pageId: string, versionId: string): VersionRow | undefined {
  return db.prepare("SELECT * FROM page_versions WHERE id = ? AND page_id = ?").get(versionId, pageId) as
    VersionRow | undefined;
}
