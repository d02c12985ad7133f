// Row filters and sorts of a view evaluated on cached rows, by the same rules as the workspace
// service's row query, so an offline view shows the rows the service would. Formula columns are
// filtered and sorted by their computed values, as the service does. Pure functions.
import type { Row, RowFilter } from '../../api';
import { operatorsFor } from './filterRules';
import { computeFormulaCells, type FormulaProperty } from '../formula/formula';
import { applyRowQuery, type RowQuery } from './rowQueryRules';

export type { RowQuery };

/** Cached rows through the view's query; formula columns asked for are computed first. */
export function queryCachedRows(rows: readonly Row[], properties: readonly FormulaProperty[], query: RowQuery): Row[] {
  if (query.filters.length === 0 && query.sorts.length === 0) return [...rows];
  const formulas = new Set(properties.filter((p) => p.type === 'formula').map((p) => p.id));
  const asked = [...query.filters.map((f) => f.property_id), ...query.sorts.map((s) => s.property_id)];
  if (!asked.some((id) => formulas.has(id))) return applyRowQuery([...rows], [...properties], query);
  const computed = rows.map((row) => ({ row, cells: computeFormulaCells(properties, row) }));
  return applyRowQuery(computed, [...properties], query).map((c) => c.row);
}

/**
 * Filters that the local rules cannot decide: their column is not in the cached database, or the
 * operator is not one this column's type knows. They are left out, which may show more rows than
 * the service would.
 */
export function unevaluableFilters(properties: readonly FormulaProperty[], filters: readonly RowFilter[]): RowFilter[] {
  const byId = new Map(properties.map((p) => [p.id, p]));
  return filters.filter((f) => {
    const property = byId.get(f.property_id);
    return !property || !operatorsFor(property).some((o) => o.operator === f.operator);
  });
}
