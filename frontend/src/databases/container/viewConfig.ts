// View configs: the query a view's config holds, and config changes merged into the container's
// current copy of the database, so a save never writes back a stale copy of another key.
import type { Database, JsonObject, RowFilter, RowSort, View } from '../../api';
import type { RowQuery } from '../query/rowQuery';

export interface ViewQuery extends RowQuery {
  kanbanProperty: string | null;
  separators: boolean;
}

function isFilter(value: unknown): value is RowFilter {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as RowFilter).property_id === 'string' &&
    typeof (value as RowFilter).operator === 'string'
  );
}

function isSort(value: unknown): value is RowSort {
  return typeof value === 'object' && value !== null && typeof (value as RowSort).property_id === 'string';
}

/** The part of a view's query that the rows read takes. */
export function rowQueryOf(q: RowQuery): RowQuery {
  return { filters: q.filters, sorts: q.sorts, filterOp: q.filterOp };
}

/** The query of a view's config; absent or malformed keys give no filters, no sorts, `and`. */
export function queryOfConfig(config: JsonObject | null | undefined): ViewQuery {
  const c = config ?? {};
  const filters = Array.isArray(c.filters) ? c.filters.filter(isFilter) : [];
  const sorts = Array.isArray(c.sorts)
    ? c.sorts.filter(isSort).map((s) => ({
        property_id: s.property_id,
        direction: s.direction === 'desc' ? ('desc' as const) : ('asc' as const),
      }))
    : [];
  return {
    filters,
    sorts,
    filterOp: c.filter_operator === 'or' ? 'or' : 'and',
    kanbanProperty: typeof c.kanban_property === 'string' ? c.kanban_property : null,
    separators: c.show_vertical_separators === true,
  };
}

/** The config keys that applying filters, sorts or grouping saves. */
export function queryPatch(query: Pick<ViewQuery, 'filters' | 'sorts' | 'filterOp' | 'kanbanProperty'>): JsonObject {
  const patch: JsonObject = {
    filters: query.filters,
    filter_operator: query.filterOp,
    sorts: query.sorts,
  };
  patch.kanban_property = query.kanbanProperty ?? null;
  return patch;
}

/** A config patch applied to a view; a null `kanban_property` drops the key. */
export function patchConfig(config: JsonObject | null | undefined, patch: JsonObject): JsonObject {
  const next: JsonObject = { ...(config ?? {}), ...patch };
  if (next.kanban_property === null) delete next.kanban_property;
  return next;
}

/** The database with one view's config patched, and that config; null when the view is gone. */
export function withViewConfig(
  database: Database,
  viewId: string,
  patch: JsonObject,
): { database: Database; config: JsonObject } | null {
  const view = database.views.find((v) => v.id === viewId);
  if (!view) return null;
  const config = patchConfig(view.config, patch);
  return { database: replaceView(database, { ...view, config }), config };
}

export function replaceView(database: Database, view: View): Database {
  return { ...database, views: database.views.map((v) => (v.id === view.id ? view : v)) };
}
