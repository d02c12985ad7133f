// Metadata of uploaded files; their bytes live in the data directory under files/.
import type { Db } from "./database.js";

export interface FileRow {
  id: string;
  workspace_id: string | null;
  user_id: string;
  filename: string;
  content_type: string;
  size_bytes: number;
  stored_name: string;
  created_at: string;
}

export interface FileRecord {
  id: string;
  filename: string;
  content_type: string;
  size_bytes: number;
  url: string;
  workspace_id: string | null;
  created_at: string;
}

export const fileUrl = (id: string): string => `/api/v1/files/${id}`;

export function fileRecord(row: FileRow): FileRecord {
  return {
    id: row.id,
    filename: row.filename,
    content_type: row.content_type,
    size_bytes: row.size_bytes,
    url: fileUrl(row.id),
    workspace_id: row.workspace_id,
    created_at: row.created_at,
  };
}

export function insertFile(db: Db, row: FileRow): void {
  db.prepare(
    `INSERT INTO files (id, workspace_id, user_id, filename, content_type, size_bytes, stored_name, created_at)
     VALUES (@id, @workspace_id, @user_id, @filename, @content_type, @size_bytes, @stored_name, @created_at)`,
  ).run(row);
}

export function findFile(db: Db, id: string): FileRow | undefined {
  return db.prepare("SELECT * FROM files WHERE id = ?").get(id) as FileRow | undefined;
}

export function deleteFileRow(db: Db, id: string): void {
  db.prepare("DELETE FROM files WHERE id = ?").run(id);
}

export function listFilesOfUser(db: Db, userId: string): FileRow[] {
  return db.prepare("SELECT * FROM files WHERE user_id = ? ORDER BY created_at DESC").all(userId) as FileRow[];
}

export function usedBytes(db: Db, userId: string): number {
  return (
    db.prepare("SELECT COALESCE(SUM(size_bytes), 0) AS n FROM files WHERE user_id = ?").get(userId) as { n: number }
  ).n;
}

export function totalBytes(db: Db): number {
  return (db.prepare("SELECT COALESCE(SUM(size_bytes), 0) AS n FROM files").get() as { n: number }).n;
}
