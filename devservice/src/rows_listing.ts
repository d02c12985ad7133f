// Row listing with the view's filters and sorts, shared by the signed-in and the public endpoints.
import type { Ctx } from "./context.js";
import { listProperties, listRows, type RowRecord } from "./db/databases.js";
import { applyRowQuery, parseRowQuery } from "./rules/row_query.js";
import { badRequest } from "./http/errors.js";

export function listRowsWithQuery(ctx: Ctx, databaseId: string, query: Record<string, unknown>): RowRecord[] {
  const parsed = parseRowQuery({ filters: query.filters, sorts: query.sorts, filter_op: query.filter_op });
  if (typeof parsed === "string") throw badRequest(parsed);
  const rows = listRows(ctx.db, databaseId);
  if (parsed.filters.length === 0 && parsed.sorts.length === 0) return rows;
  return applyRowQuery(rows, listProperties(ctx.db, databaseId), parsed);
}
