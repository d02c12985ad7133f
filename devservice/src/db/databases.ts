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

/** What properties and views share: a typed, configured, positioned record under a database. */
interface ChildRecord {
  id: string;
  database_id: string;
  name: string;
  type: string;
  config: Json;
  position: number;
  created_at: string;
}

export type PropertyRecord = ChildRecord;

export interface ViewRecord extends ChildRecord {
  created_by: string | null;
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
  return {
    ...row,
    cells: typeof cells === "object" && cells !== null && !Array.isArray(cells) ? cells : {},
  } as RowRecord;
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

export function insertDatabase(
  db: Db,
  d: { workspaceId: string; pageId: string; title: string; createdBy: string },
  now: string,
): DatabaseRow {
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

// Properties and views

// A database's properties and views are records of one kind, each described once here and read and
// written by the same code. Table and column names come only from this table.
interface ChildTable {
  table: "database_properties" | "database_views";
  /** The columns an insert writes, in order. */
  columns: readonly string[];
  /** Whether updated_at follows every update. */
  stampsUpdates: boolean;
}

const PROPERTIES: ChildTable = {
  table: "database_properties",
  columns: ["id", "database_id", "name", "type", "config", "position", "created_at"],
  stampsUpdates: false,
};

const VIEWS: ChildTable = {
  table: "database_views",
  columns: ["id", "database_id", "name", "type", "config", "position", "created_by", "created_at", "updated_at"],
  stampsUpdates: true,
};

interface NewChild {
  databaseId: string;
  name: string;
  type: string;
  config: Json;
  id?: string;
  position?: number;
  createdBy?: string;
}

type ChildChange = { name?: string; type?: string; config?: Json };

function listChildren<T extends { config: Json }>(db: Db, kind: ChildTable, databaseId: string): T[] {
  const rows = db
    .prepare(`SELECT * FROM ${kind.table} WHERE database_id = ? ORDER BY position, created_at`)
    .all(databaseId) as Stored<T>[];
  return rows.map((r) => withConfig<T>(r));
}

function findChild<T extends { config: Json }>(
  db: Db,
  kind: ChildTable,
  databaseId: string,
  id: string,
): T | undefined {
  const row = db.prepare(`SELECT * FROM ${kind.table} WHERE id = ? AND database_id = ?`).get(id, databaseId) as
    Stored<T> | undefined;
  return row && withConfig<T>(row);
}

function nextIn(db: Db, table: string, databaseId: string): number {
  const row = db.prepare(`SELECT MAX(position) AS m FROM ${table} WHERE database_id = ?`).get(databaseId) as {
    m: number | null;
  };
  return row.m === null ? 0 : Math.floor(row.m) + 1;
}

function insertChild<T extends { config: Json }>(db: Db, kind: ChildTable, child: NewChild, now: string): T {
  const id = child.id ?? newId();
  const values: Record<string, unknown> = {
    id,
    database_id: child.databaseId,
    name: child.name,
    type: child.type,
    config: JSON.stringify(child.config),
    position: child.position ?? nextIn(db, kind.table, child.databaseId),
    created_by: child.createdBy ?? null,
    created_at: now,
    updated_at: now,
  };
  db.prepare(
    `INSERT INTO ${kind.table} (${kind.columns.join(", ")}) VALUES (${kind.columns.map(() => "?").join(", ")})`,
  ).run(...kind.columns.map((column) => values[column]));
  return findChild<T>(db, kind, child.databaseId, id)!;
}

function updateChild(db: Db, kind: ChildTable, id: string, change: ChildChange, now?: string): void {
  const assignments: [string, unknown][] = [];
  if (change.name !== undefined) assignments.push(["name", change.name]);
  if (change.type !== undefined) assignments.push(["type", change.type]);
  if (change.config !== undefined) assignments.push(["config", JSON.stringify(change.config)]);
  if (kind.stampsUpdates) assignments.push(["updated_at", now]);
  if (assignments.length === 0) return;
  db.prepare(`UPDATE ${kind.table} SET ${assignments.map(([column]) => `${column} = ?`).join(", ")} WHERE id = ?`).run(
    ...assignments.map(([, value]) => value),
    id,
  );
}

function deleteChild(db: Db, kind: ChildTable, id: string): void {
  db.prepare(`DELETE FROM ${kind.table} WHERE id = ?`).run(id);
}

// The functions of one kind, made once from its row in the table.
function childStore<T extends { config: Json }, New extends NewChild>(kind: ChildTable) {
  return {
    list: (db: Db, databaseId: string): T[] => listChildren<T>(db, kind, databaseId),
    find: (db: Db, databaseId: string, id: string): T | undefined => findChild<T>(db, kind, databaseId, id),
    insert: (db: Db, child: New, now: string): T => insertChild<T>(db, kind, child, now),
    update: (db: Db, id: string, change: ChildChange, now?: string): void => updateChild(db, kind, id, change, now),
    remove: (db: Db, id: string): void => deleteChild(db, kind, id),
  };
}

type NewProperty = Omit<NewChild, "createdBy">;
type NewView = Omit<NewChild, "position" | "createdBy"> & { createdBy: string };

const properties = childStore<PropertyRecord, NewProperty>(PROPERTIES);
const views = childStore<ViewRecord, NewView>(VIEWS);

export const { list: listProperties, find: findProperty, insert: insertProperty, update: updateProperty } = properties;
export const { list: listViews, find: findView, insert: insertView, update: updateView, remove: deleteView } = views;

export function deleteProperty(db: Db, databaseId: string, id: string): void {
  properties.remove(db, id);
  // The cells of a removed column would otherwise linger in every row.
  db.prepare(
    "UPDATE database_rows SET cells = json_remove(cells, '$.' || json_quote(?)) WHERE database_id = ? AND json_valid(cells)",
  ).run(id, databaseId);
}

export function reorderProperties(db: Db, databaseId: string, orderedIds: string[]): void {
  const stmt = db.prepare("UPDATE database_properties SET position = ? WHERE id = ? AND database_id = ?");
  orderedIds.forEach((id, index) => stmt.run(index, id, databaseId));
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
    .prepare(
      "SELECT id, cells, position, created_by, created_at, updated_at FROM database_rows WHERE database_id = ? ORDER BY position, created_at",
    )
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
  const row = db.prepare("SELECT * FROM database_rows WHERE id = ? AND database_id = ?").get(id, databaseId) as
    Stored<RowRecord> | undefined;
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
  ).run(
    id,
    r.databaseId,
    JSON.stringify(r.cells),
    r.position ?? nextIn(db, "database_rows", r.databaseId),
    r.createdBy,
    now,
    now,
  );
  return findRow(db, r.databaseId, id)!;
}

export function updateRow(db: Db, id: string, change: { cells?: JsonObject; position?: number }, now: string): void {
  if (change.cells !== undefined)
    db.prepare("UPDATE database_rows SET cells = ? WHERE id = ?").run(JSON.stringify(change.cells), id);
  if (change.position !== undefined)
    db.prepare("UPDATE database_rows SET position = ? WHERE id = ?").run(change.position, id);
  db.prepare("UPDATE database_rows SET updated_at = ? WHERE id = ?").run(now, id);
}

export function deleteRow(db: Db, id: string): void {
  db.prepare("DELETE FROM database_rows WHERE id = ?").run(id);
}
