// The row query's parameters, read from the request; the filters and sorts themselves are the
// web application's own rules, built into dist/shared, so the offline views match the service.
import type { RowFilter, RowQuery, RowSort } from "#rowQuery";

export {
  applyRowQuery,
  isEmptyCell,
  matchesFilter,
  type PropertyInfo,
  type RowFilter,
  type RowQuery,
  type RowSort,
} from "#rowQuery";

/** Parses the query parameters; the message names the parameter that is malformed. */
export function parseRowQuery(params: { filters?: unknown; sorts?: unknown; filter_op?: unknown }): RowQuery | string {
  const filters = parseList(params.filters, "filters");
  if (typeof filters === "string") return filters;
  const sorts = parseList(params.sorts, "sorts");
  if (typeof sorts === "string") return sorts;
  const parsedFilters: RowFilter[] = [];
  for (const f of filters) {
    if (typeof f !== "object" || f === null) return "Invalid filters";
    const { property_id, operator, value } = f as Record<string, unknown>;
    if (typeof property_id !== "string" || typeof operator !== "string") return "Invalid filters";
    parsedFilters.push({ property_id, operator, value: value ?? "" });
  }
  const parsedSorts: RowSort[] = [];
  for (const s of sorts) {
    if (typeof s !== "object" || s === null) return "Invalid sorts";
    const { property_id, direction } = s as Record<string, unknown>;
    if (typeof property_id !== "string") return "Invalid sorts";
    parsedSorts.push({ property_id, direction: direction === "desc" ? "desc" : "asc" });
  }
  return { filters: parsedFilters, sorts: parsedSorts, filterOp: params.filter_op === "or" ? "or" : "and" };
}

function parseList(raw: unknown, name: string): unknown[] | string {
  if (raw === undefined || raw === "") return [];
  if (typeof raw !== "string") return `Invalid ${name}`;
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed : `Invalid ${name}`;
  } catch {
    return `Invalid ${name}`;
  }
}
