// Databases with their properties, views and rows.
import type { Db } from "./database.js";
import { newId, parseJsonColumn, type Json, type JsonObject } from "../util.js";

export interface DatabaseRow {
  id: string;
  workspace_id: string;
  page_id: string;
  title: string;
  created_by: string | null;
  created_at: string;
  updated_at: string;
}

export interface PropertyRecord {
  id: string;
  database_id: string;
  name: string;
  type: string;
  config: Json;
  position: number;
  created_at: string;
}

export interface ViewRecord {
  id: string;
  database_id: string;
  name: string;
  type: string;
  config: Json;
  position: number;
  created_by: string | null;
  created_at: string;
  updated_at: string;
}

export interface RowRecord {
  id: string;
  database_id: string;
  cells: JsonObject;
  position: number;
  created_by: string | null;
  created_at: string;
  updated_at: string;
}

export interface DatabaseRecord extends DatabaseRow {
  properties: PropertyRecord[];
  views: ViewRecord[];
}

type Stored<T> = Omit<T, "config" | "cells"> & { config?: string; cells?: string };

const withConfig = <T extends { config: Json }>(row: Stored<T>): T =>
  ({ ...row, config: parseJsonColumn(row.config ?? null, {}) }) as unknown as T;

function rowRecord(row: Stored<RowRecord>): RowRecord {
  const cells = parseJsonColumn(row.cells ?? null, {});
  return { ...row, cells: typeof cells === "object" && cells !== null && !Array.isArray(cells) ? cells : {} } as RowRecord;
}

export function findDatabase(db: Db, id: string): DatabaseRow | undefined {
  return db.prepare("SELECT * FROM databases WHERE id = ?").get(id) as DatabaseRow | undefined;
}

export function findDatabaseByPage(db: Db, pageId: string): DatabaseRow | undefined {
  return db.prepare("SELECT * FROM databases WHERE page_id = ?").get(pageId) as DatabaseRow | undefined;
}

export function databaseRecord(db: Db, row: DatabaseRow): DatabaseRecord {
  return { ...row, properties: listProperties(db, row.id), views: listViews(db, row.id) };
}

export function listLiveDatabases(db: Db, workspaceId: string): DatabaseRow[] {
  return db
    .prepare(
      `SELECT d.* FROM databases d JOIN pages p ON p.id = d.page_id
       WHERE d.workspace_id = ? AND p.deleted_at IS NULL ORDER BY d.created_at`,
    )
    .all(workspaceId) as DatabaseRow[];
}

export function insertDatabase(db: Db, d: { workspaceId: string; pageId: string; title: string; createdBy: string }, now: string): DatabaseRow {
  const id = newId();
  db.prepare(
    "INSERT INTO databases (id, workspace_id, page_id, title, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
  ).run(id, d.workspaceId, d.pageId, d.title, d.createdBy, now, now);
  return findDatabase(db, id)!;
}

export function setDatabaseTitle(db: Db, id: string, title: string, now: string): void {
  db.prepare("UPDATE databases SET title = ?, updated_at = ? WHERE id = ?").run(title, now, id);
}

export function touchDatabase(db: Db, id: string, now: string): void {
  db.prepare("UPDATE databases SET updated_at = ? WHERE id = ?").run(now, id);
}

// Properties

export function listProperties(db: Db, databaseId: string): PropertyRecord[] {
  const rows = db
    .prepare("SELECT * FROM database_properties WHERE database_id = ? ORDER BY position, created_at")
    .all(databaseId) as Stored<PropertyRecord>[];
  return rows.map((r) => withConfig<PropertyRecord>(r));
}

export function findProperty(db: Db, databaseId: string, id: string): PropertyRecord | undefined {
  const row = db.prepare("SELECT * FROM database_properties WHERE id = ? AND database_id = ?").get(id, databaseId) as
    | Stored<PropertyRecord>
    | undefined;
  return row && withConfig<PropertyRecord>(row);
}

function nextIn(db: Db, table: string, databaseId: string): number {
  const row = db.prepare(`SELECT MAX(position) AS m FROM ${table} WHERE database_id = ?`).get(databaseId) as { m: number | null };
  return row.m === null ? 0 : Math.floor(row.m) + 1;
}

export function insertProperty(
  db: Db,
  p: { databaseId: string; name: string; type: string; config: Json; id?: string; position?: number },
  now: string,
): PropertyRecord {
  const id = p.id ?? newId();
  db.prepare(
    "INSERT INTO database_properties (id, database_id, name, type, config, position, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
  ).run(id, p.databaseId, p.name, p.type, JSON.stringify(p.config), p.position ?? nextIn(db, "database_properties", p.databaseId), now);
  return findProperty(db, p.databaseId, id)!;
}

export function updateProperty(db: Db, id: string, change: { name?: string; type?: string; config?: Json }): void {
  if (change.name !== undefined) db.prepare("UPDATE database_properties SET name = ? WHERE id = ?").run(change.name, id);
  if (change.type !== undefined) db.prepare("UPDATE database_properties SET type = ? WHERE id = ?").run(change.type, id);
  if (change.config !== undefined) db.prepare("UPDATE database_properties SET config = ? WHERE id = ?").run(JSON.stringify(change.config), id);
}

export function deleteProperty(db: Db, databaseId: string, id: string): void {
  db.prepare("DELETE FROM database_properties WHERE id = ?").run(id);
  // The cells of a removed column would otherwise linger in every row.
  db.prepare("UPDATE database_rows SET cells = json_remove(cells, '$.' || json_quote(?)) WHERE database_id = ? AND json_valid(cells)").run(
    id, databaseId,
  );
}

export function reorderProperties(db: Db, databaseId: string, orderedIds: string[]): void {
  const stmt = db.prepare("UPDATE database_properties SET position = ? WHERE id = ? AND database_id = ?");
  orderedIds.forEach((id, index) => stmt.run(index, id, databaseId));
}

// Views

export function listViews(db: Db, databaseId: string): ViewRecord[] {
  const rows = db
    .prepare("SELECT * FROM database_views WHERE database_id = ? ORDER BY position, created_at")
    .all(databaseId) as Stored<ViewRecord>[];
  return rows.map((r) => withConfig<ViewRecord>(r));
}

export function findView(db: Db, databaseId: string, id: string): ViewRecord | undefined {
  const row = db.prepare("SELECT * FROM database_views WHERE id = ? AND database_id = ?").get(id, databaseId) as
    | Stored<ViewRecord>
    | undefined;
  return row && withConfig<ViewRecord>(row);
}

export function insertView(
  db: Db,
  v: { databaseId: string; name: string; type: string; config: Json; createdBy: string; id?: string },
  now: string,
): ViewRecord {
  const id = v.id ?? newId();
  db.prepare(
    `INSERT INTO database_views (id, database_id, name, type, config, position, created_by, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, v.databaseId, v.name, v.type, JSON.stringify(v.config), nextIn(db, "database_views", v.databaseId), v.createdBy, now, now);
  return findView(db, v.databaseId, id)!;
}

export function updateView(db: Db, id: string, change: { name?: string; type?: string; config?: Json }, now: string): void {
  if (change.name !== undefined) db.prepare("UPDATE database_views SET name = ? WHERE id = ?").run(change.name, id);
  if (change.type !== undefined) db.prepare("UPDATE database_views SET type = ? WHERE id = ?").run(change.type, id);
  if (change.config !== undefined) db.prepare("UPDATE database_views SET config = ? WHERE id = ?").run(JSON.stringify(change.config), id);
  db.prepare("UPDATE database_views SET updated_at = ? WHERE id = ?").run(now, id);
}

export function deleteView(db: Db, id: string): void {
  db.prepare("DELETE FROM database_views WHERE id = ?").run(id);
}

// Rows

export function listRows(db: Db, databaseId: string): RowRecord[] {
  const rows = db
    .prepare("SELECT * FROM database_rows WHERE database_id = ? ORDER BY position, created_at")
    .all(databaseId) as Stored<RowRecord>[];
  return rows.map(rowRecord);
}

/** Rows with their cells still as stored JSON text, for listings that evaluate and re-emit them. */
export interface StoredRow {
  id: string;
  cellsText: string;
  cells: Record<string, unknown>;
  position: number;
  created_by: string | null;
  created_at: string;
  updated_at: string;
}

export function listStoredRows(db: Db, databaseId: string): StoredRow[] {
  const rows = db
    .prepare("SELECT id, cells, position, created_by, created_at, updated_at FROM database_rows WHERE database_id = ? ORDER BY position, created_at")
    .raw()
    .all(databaseId) as [string, string, number, string | null, string, string][];
  return rows.map(([id, cellsText, position, created_by, created_at, updated_at]) => {
    let cells: Record<string, unknown> = {};
    try {
      const parsed: unknown = JSON.parse(cellsText);
      if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) cells = parsed as Record<string, unknown>;
      else cellsText = "{}";
    } catch {
      cellsText = "{}";
    }
    return { id, cellsText, cells, position, created_by, created_at, updated_at };
  });
}

/** JSON text of a row list, reusing each row's stored cells text. */
export function rowsToJson(databaseId: string, rows: StoredRow[]): string {
  const db = JSON.stringify(databaseId);
  const parts = rows.map(
    (r) =>
      `{"id":${JSON.stringify(r.id)},"database_id":${db},"cells":${r.cellsText},"position":${JSON.stringify(r.position)},` +
      `"created_by":${JSON.stringify(r.created_by)},"created_at":${JSON.stringify(r.created_at)},"updated_at":${JSON.stringify(r.updated_at)}}`,
  );
  return `[${parts.join(",")}]`;
}

export function findRow(db: Db, databaseId: string, id: string): RowRecord | undefined {
  const row = db.prepare("SELECT * FROM database_rows WHERE id = ? AND database_id = ?").get(id, databaseId) as Stored<RowRecord> | undefined;
  return row && rowRecord(row);
}

export function insertRow(
  db: Db,
  r: { databaseId: string; cells: JsonObject; createdBy: string; position?: number; id?: string },
  now: string,
): RowRecord {
  const id = r.id ?? newId();
  db.prepare(
    `INSERT INTO database_rows (id, database_id, cells, position, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, r.databaseId, JSON.stringify(r.cells), r.position ?? nextIn(db, "database_rows", r.databaseId), r.createdBy, now, now);
  return findRow(db, r.databaseId, id)!;
}

export function updateRow(db: Db, id: string, change: { cells?: JsonObject; position?: number }, now: string): void {
  if (change.cells !== undefined) db.prepare("UPDATE database_rows SET cells = ? WHERE id = ?").run(JSON.stringify(change.cells), id);
  if (change.position !== undefined) db.prepare("UPDATE database_rows SET position = ? WHERE id = ?").run(change.position, id);
  db.prepare("UPDATE database_rows SET updated_at = ? WHERE id = ?").run(now, id);
}

export function deleteRow(db: Db, id: string): void {
  db.prepare("DELETE FROM database_rows WHERE id = ?").run(id);
}
