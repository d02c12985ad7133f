// Running a CSV import: the columns to create, then the rows one after another, then the unmapped
// default columns of a database that held no rows. Strictly one request at a time; progress after
// each row, and a stop asked for is honoured between rows.
import type { Database, JsonObject, Property, PropertyParams, Row } from '../../api';
import { buildOptionsFromValues, convertCsvField, type DecimalSeparator, type ImportableType } from './csv';

export const CREATE = '__create__';

/** One CSV column: where it goes ('' skips it, CREATE makes a new property) and its type if created. */
export interface CsvColumn {
  header: string;
  /** The name a created property gets: the header, made unique among equal headers. */
  name: string;
  mapping: string;
  type: ImportableType;
}

export interface ImportClient {
  createProperty(databaseId: string, params: PropertyParams): Promise<Property>;
  createRow(databaseId: string, cells?: JsonObject): Promise<Row>;
  deleteProperty(databaseId: string, propertyId: string): Promise<void>;
  /** All rows, unfiltered: whether the database holds any at all. */
  listRows(databaseId: string): Promise<Row[]>;
}

export interface LostValue {
  column: string;
  text: string;
}

export interface ImportOutcome {
  rows: Row[];
  created: Property[];
  removed: number;
  lost: LostValue[];
  /** The import was stopped between rows; the rows made so far are in `rows`. */
  stopped: boolean;
}

export interface ImportRun {
  client: ImportClient;
  database: Database;
  columns: readonly CsvColumn[];
  rows: readonly string[][];
  separator: DecimalSeparator;
  /** Rows that the view held when the dialog opened (filtered). */
  initialRowCount: number;
  onDatabaseChange(database: Database): void;
  onProgress?(done: number, total: number): void;
  shouldStop?(): boolean;
}

/** The import failed at a request; what was created before it stays. */
export class ImportError extends Error {
  constructor(readonly cause: unknown) {
    super(cause instanceof Error ? cause.message : typeof cause === 'string' ? cause : '');
  }
}

/** Headers with their initial mapping: an existing property of that name (case-insensitive) for the
 * first of equal headers, else a new property; later equal headers get " (2)", " (3)"… */
export function initialColumns(
  headers: readonly string[],
  properties: readonly Property[],
  types: readonly ImportableType[],
): CsvColumn[] {
  const used = new Set<string>();
  const taken = new Set(properties.map((p) => p.name.toLowerCase()));
  return headers.map((header, i) => {
    const key = header.toLowerCase();
    const existing = used.has(key) ? undefined : properties.find((p) => p.name.toLowerCase() === key);
    let name = header;
    if (used.has(key)) {
      for (let n = 2; used.has(name.toLowerCase()) || taken.has(name.toLowerCase()); n++) name = `${header} (${n})`;
    }
    used.add(key);
    used.add(name.toLowerCase());
    return { header, name, mapping: existing ? existing.id : CREATE, type: types[i] ?? 'text' };
  });
}

/** The fields of column i, a short row counting its missing fields as empty. */
export function columnFields(rows: readonly string[][], i: number): string[] {
  return rows.map((r) => r[i] ?? '');
}

export async function runCsvImport(run: ImportRun): Promise<ImportOutcome> {
  const { client, columns, rows, separator } = run;
  const empty: ImportOutcome = { rows: [], created: [], removed: 0, lost: [], stopped: false };
  if (rows.length === 0) return empty;
  const databaseId = run.database.id;
  const before = run.database.properties;
  const mappedIds = new Set(columns.map((c) => c.mapping).filter((m) => m !== '' && m !== CREATE));
  const unmapped = before.filter((p) => !mappedIds.has(p.id));
  // The view's count covers only the rows that pass its filters: ask for all of them.
  let heldNoRows = false;
  if (run.initialRowCount === 0 && unmapped.length > 0) {
    try {
      heldNoRows = (await client.listRows(databaseId)).length === 0;
    } catch {
      heldNoRows = false;
    }
  }

  // Target property per column (null: skipped).
  const targets: Array<Property | null> = columns.map((c) =>
    c.mapping === '' || c.mapping === CREATE ? null : (before.find((p) => p.id === c.mapping) ?? null),
  );
  const created: Property[] = [];
  try {
    for (const [i, column] of columns.entries()) {
      if (column.mapping !== CREATE) continue;
      const config: JsonObject = {};
      if (column.type === 'select' || column.type === 'multi_select') {
        config.options = buildOptionsFromValues(
          columnFields(rows, i),
          column.type === 'multi_select',
        ) as unknown as JsonObject[];
      }
      const property = await client.createProperty(databaseId, { name: column.name, type: column.type, config });
      created.push(property);
      targets[i] = property;
    }
  } catch (error) {
    if (created.length > 0) run.onDatabaseChange({ ...run.database, properties: [...before, ...created] });
    throw new ImportError(error);
  }
  let database = run.database;
  if (created.length > 0) {
    database = { ...database, properties: [...before, ...created] };
    run.onDatabaseChange(database);
  }

  const made: Row[] = [];
  const lost: LostValue[] = [];
  let stopped = false;
  for (const fields of rows) {
    if (run.shouldStop?.()) {
      stopped = true;
      break;
    }
    const cells: JsonObject = {};
    targets.forEach((property, i) => {
      if (!property) return;
      const field = convertCsvField(fields[i] ?? '', property, separator);
      if (field.value !== undefined) cells[property.id] = field.value as JsonObject[string];
      for (const text of field.lost) lost.push({ column: columns[i]!.header, text });
    });
    try {
      made.push(await client.createRow(databaseId, cells));
    } catch (error) {
      throw new ImportError(error);
    }
    run.onProgress?.(made.length, rows.length);
  }

  let removed = 0;
  if (heldNoRows && !stopped) {
    const removedIds = new Set<string>();
    for (const property of unmapped) {
      try {
        await client.deleteProperty(databaseId, property.id);
        removedIds.add(property.id);
      } catch {
        // A column that cannot be removed stays; the import itself succeeded.
      }
    }
    removed = removedIds.size;
    if (removed > 0) {
      database = { ...database, properties: [...before.filter((p) => !removedIds.has(p.id)), ...created] };
      run.onDatabaseChange(database);
    }
  }
  return { rows: made, created, removed, lost, stopped };
}
