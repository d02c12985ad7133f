// Row listing with the view's filters and sorts, shared by the signed-in and the public endpoints.
import { computeFormulaCells } from "#formula";
import type { Ctx } from "./context.js";
import { listProperties, listStoredRows, rowsToJson, type PropertyRecord, type StoredRow } from "./db/databases.js";
import { applyRowQuery, parseRowQuery, type RowQuery } from "./rules/row_query.js";
import { badRequest } from "./http/errors.js";
import { engineProperties } from "./formula_cycles.js";

/** The matching rows in order, as JSON text. */
export function listRowsWithQuery(ctx: Ctx, databaseId: string, query: Record<string, unknown>): string {
  const parsed = parseRowQuery({ filters: query.filters, sorts: query.sorts, filter_op: query.filter_op });
  if (typeof parsed === "string") throw badRequest(parsed);
  const rows = listStoredRows(ctx.db, databaseId);
  if (parsed.filters.length === 0 && parsed.sorts.length === 0) return rowsToJson(databaseId, rows);
  return rowsToJson(databaseId, queryRows(rows, listProperties(ctx.db, databaseId), parsed));
}

/**
 * Formula cells are never stored: a query on a formula sees the values that the web application's own
 * formula engine computes for each row. The rows go out as stored.
 */
function queryRows(rows: StoredRow[], properties: PropertyRecord[], query: RowQuery): StoredRow[] {
  const formulas = new Set(properties.filter((p) => p.type === "formula").map((p) => p.id));
  const asked = [...query.filters.map((f) => f.property_id), ...query.sorts.map((s) => s.property_id)];
  if (!asked.some((id) => formulas.has(id))) return applyRowQuery(rows, properties, query);
  const formulaProperties = engineProperties(properties);
  const computed = rows.map((row) => ({ row, cells: computeFormulaCells(formulaProperties, row) }));
  return applyRowQuery(computed, properties, query).map((c) => c.row);
}
