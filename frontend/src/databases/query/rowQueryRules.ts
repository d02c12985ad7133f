// Row filters and sorts of database views, evaluated by property type. Shared by the workspace
// service's row query and the offline views, so that both show the same rows. Pure functions whose
// one import is as pure: the development service builds these files as they stand (hence the .js
// of the import, which the service's Node resolves as written).
import { readDate } from '../cells/dateReading.js';

export interface PropertyInfo {
  id: string;
  type: string;
  config?: unknown;
}

export interface RowFilter {
  property_id: string;
  operator: string;
  value: unknown;
}

export interface RowSort {
  property_id: string;
  direction: 'asc' | 'desc';
}

export interface RowQuery {
  filters: RowFilter[];
  sorts: RowSort[];
  filterOp: 'and' | 'or';
}

interface Option {
  id: string;
  label: string;
}

type Cells = Record<string, unknown>;

const VALUE_FREE = new Set(['is_empty', 'is_not_empty', 'is_checked', 'is_not_checked']);

export function isEmptyCell(value: unknown): boolean {
  if (value === undefined || value === null || value === '') return true;
  if (Array.isArray(value)) return value.length === 0;
  if (typeof value === 'object') {
    const start = (value as { start?: unknown }).start;
    return start === undefined || start === null || start === '';
  }
  return false;
}

/** Options by id; an option without an id is known by its label. */
function optionsOf(property: PropertyInfo): Option[] {
  const raw = (property.config as { options?: unknown } | null)?.options;
  if (!Array.isArray(raw)) return [];
  const out: Option[] = [];
  for (const o of raw) {
    if (typeof o !== 'object' || o === null) continue;
    const { id, label } = o as { id?: unknown; label?: unknown };
    const text = typeof label === 'string' ? label : '';
    out.push({ id: typeof id === 'string' && id !== '' ? id : text, label: text });
  }
  return out;
}

/** Option ids of a select cell, matching by id first and then by label. */
function cellOptionIds(value: unknown, options: Option[]): string[] {
  const items = Array.isArray(value) ? value : [value];
  const ids: string[] = [];
  for (const item of items) {
    if (typeof item !== 'string' || item === '') continue;
    const match = options.find((o) => o.id === item) ?? options.find((o) => o.label === item);
    ids.push(match ? match.id : item);
  }
  return ids;
}

function asNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** Equality and order of a number or date cell against the filter's value; null when it cannot be told. */
function compareOrdered<T extends number | string>(op: string, target: T | null, cell: T | null): boolean | null {
  if (target === null) return null;
  if (op === 'not_equals') return cell === null || cell !== target;
  if (cell === null) return false;
  if (op === 'equals') return cell === target;
  if (op === 'greater_than') return cell > target;
  if (op === 'less_than') return cell < target;
  return null;
}

function dateText(value: unknown): string | null {
  const raw =
    typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as { start?: unknown }).start : value;
  return typeof raw === 'string' ? raw : null;
}

/** The calendar date written in a cell or filter value, YYYY-MM-DD, or null when it names no date. */
function asDate(value: unknown): string | null {
  const raw = dateText(value);
  return raw === null ? null : (readDate(raw)?.day ?? null);
}

/** The instant of a date cell in milliseconds, time of day included; null when it names no date. */
function asInstant(value: unknown): number | null {
  const raw = dateText(value);
  return raw === null ? null : (readDate(raw)?.ms ?? null);
}

function asText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) return value.map(asText).join(', ');
  if (typeof value === 'object' && 'start' in value) return asText((value as { start: unknown }).start);
  return JSON.stringify(value);
}

/** Whether the row passes one filter; null when the filter does not apply yet (no value) or is unknown. */
export function matchesFilter(cells: Cells, filter: RowFilter, property: PropertyInfo): boolean | null {
  const value = cells[property.id];
  const op = filter.operator;
  if (op === 'is_empty') return property.type === 'checkbox' ? !value : isEmptyCell(value);
  if (op === 'is_not_empty') return property.type === 'checkbox' ? Boolean(value) : !isEmptyCell(value);
  if (op === 'is_checked') return Boolean(value);
  if (op === 'is_not_checked') return !value;
  if (!VALUE_FREE.has(op) && (filter.value === '' || filter.value === null || filter.value === undefined)) return null;

  switch (property.type) {
    case 'number':
      return compareOrdered(op, asNumber(filter.value), asNumber(value));
    case 'date':
      return compareOrdered(op, asDate(filter.value), asDate(value));
    case 'checkbox':
      return null;
    case 'select':
    case 'multi_select': {
      const options = optionsOf(property);
      const [target] = cellOptionIds(filter.value, options);
      if (target === undefined) return null;
      const has = cellOptionIds(value, options).includes(target);
      if (op === 'equals' || op === 'contains') return has;
      if (op === 'not_equals' || op === 'not_contains') return !has;
      return null;
    }
    default: {
      const text = asText(value).toLowerCase();
      const target = asText(filter.value).toLowerCase();
      switch (op) {
        case 'contains':
          return text.includes(target);
        case 'not_contains':
          return !text.includes(target);
        case 'equals':
          return text === target;
        case 'not_equals':
          return text !== target;
        case 'starts_with':
          return text.startsWith(target);
        case 'ends_with':
          return text.endsWith(target);
        default:
          return null;
      }
    }
  }
}

type SortKey = { kind: 'empty' } | { kind: 'number'; n: number } | { kind: 'text'; s: string };

function sortKey(value: unknown, property: PropertyInfo): SortKey {
  if (property.type === 'checkbox') return { kind: 'number', n: value ? 1 : 0 };
  if (isEmptyCell(value)) return { kind: 'empty' };
  switch (property.type) {
    case 'number': {
      const n = asNumber(value);
      return n === null ? { kind: 'text', s: asText(value) } : { kind: 'number', n };
    }
    case 'date': {
      const at = asInstant(value);
      return at === null ? { kind: 'empty' } : { kind: 'number', n: at };
    }
    case 'formula':
      // A computed number sorts as a number, a computed text as text.
      return typeof value === 'number' && Number.isFinite(value)
        ? { kind: 'number', n: value }
        : { kind: 'text', s: asText(value) };
    case 'select':
    case 'multi_select': {
      const options = optionsOf(property);
      const [first] = cellOptionIds(value, options);
      const index = options.findIndex((o) => o.id === first);
      return index < 0 ? { kind: 'empty' } : { kind: 'number', n: index };
    }
    default:
      return { kind: 'text', s: asText(value) };
  }
}

const collator = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

/** Compares two keys ascending; empty cells come last whichever the direction. */
function compareKeys(a: SortKey, b: SortKey, direction: 'asc' | 'desc'): number {
  if (a.kind === 'empty' || b.kind === 'empty') return a.kind === b.kind ? 0 : a.kind === 'empty' ? 1 : -1;
  let result: number;
  if (a.kind === 'number' && b.kind === 'number') result = a.n - b.n;
  else if (a.kind === 'number') result = -1;
  else if (b.kind === 'number') result = 1;
  else result = collator.compare(a.s, b.s);
  return direction === 'desc' ? -result : result;
}

/** Filters and orders rows; rows keep their given order where the sorts do not decide. */
export function applyRowQuery<R extends { cells: Cells }>(rows: R[], properties: PropertyInfo[], query: RowQuery): R[] {
  const byId = new Map(properties.map((p) => [p.id, p]));
  const filters = query.filters.flatMap((f) => {
    const property = byId.get(f.property_id);
    return property ? [{ f, property }] : [];
  });
  let result = rows;
  if (filters.length > 0) {
    result = rows.filter((row) => {
      let applicable = 0;
      let passed = 0;
      for (const { f, property } of filters) {
        const m = matchesFilter(row.cells, f, property);
        if (m === null) continue;
        applicable++;
        if (m) passed++;
      }
      if (applicable === 0) return true;
      return query.filterOp === 'or' ? passed > 0 : passed === applicable;
    });
  }
  const sorts = query.sorts.flatMap((s) => {
    const property = byId.get(s.property_id);
    return property ? [{ s, property }] : [];
  });
  if (sorts.length === 0) return result;
  const keyed = result.map((row, index) => ({
    row,
    index,
    keys: sorts.map(({ property }) => sortKey(row.cells[property.id], property)),
  }));
  keyed.sort((a, b) => {
    for (let i = 0; i < sorts.length; i++) {
      const c = compareKeys(a.keys[i]!, b.keys[i]!, sorts[i]!.s.direction);
      if (c !== 0) return c;
    }
    return a.index - b.index;
  });
  return keyed.map((k) => k.row);
}
