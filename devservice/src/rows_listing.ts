// Row listing with the view's filters and sorts, shared by the signed-in and the public endpoints.
import type { Ctx } from "./context.js";
import { listProperties, listStoredRows, rowsToJson } from "./db/databases.js";
import { applyRowQuery, parseRowQuery } from "./rules/row_query.js";
import { badRequest } from "./http/errors.js";

/** The matching rows in order, as JSON text. */
export function listRowsWithQuery(ctx: Ctx, databaseId: string, query: Record<string, unknown>): string {
  const parsed = parseRowQuery({ filters: query.filters, sorts: query.sorts, filter_op: query.filter_op });
  if (typeof parsed === "string") throw badRequest(parsed);
  const rows = listStoredRows(ctx.db, databaseId);
  if (parsed.filters.length === 0 && parsed.sorts.length === 0) return rowsToJson(databaseId, rows);
  return rowsToJson(databaseId, applyRowQuery(rows, listProperties(ctx.db, databaseId), parsed));
}
