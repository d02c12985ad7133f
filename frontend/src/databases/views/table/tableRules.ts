// Rules of the table and list views: column widths, the header sort, row moves, footer texts,
// keyboard moves and the short text of a cell. Pure.
import type { JsonObject, Row } from '../../../api';
import { dateSource, formatDateCell } from '../../cells/cellRules';
import { findOption, isEmptyCell, optionsOf, textForm, type CellProperty } from '../../cells/cellValues';
import { readDate } from '../../cells/dateReading';
import { isTextLike } from '../../cells/propertyTypes';

export const DEFAULT_COLUMN_WIDTH = 200;
export const MIN_COLUMN_WIDTH = 80;
export const MAX_COLUMN_WIDTH = 800;
export const ROW_HEIGHT = 34;
export const ROW_NUMBER_WIDTH = 40;
export const CELL_SAVE_DELAY_MS = 300;
/** Room for the row-number column and the add-column header. */
export const TABLE_EXTRA_WIDTH = 90;

export type Widths = Record<string, number>;
export type SortDirection = 'asc' | 'desc';
export interface HeaderSort {
  propertyId: string;
  direction: SortDirection;
}

export function clampWidth(width: number): number {
  return Math.min(MAX_COLUMN_WIDTH, Math.max(MIN_COLUMN_WIDTH, Math.round(width)));
}

export function widthsOf(config: JsonObject | null | undefined): Widths {
  const raw = config?.property_widths;
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return {};
  // Keyed by property ids from the stored view: a record without a prototype, so any id is only a key.
  const out: Widths = Object.create(null) as Widths;
  for (const [id, w] of Object.entries(raw)) if (typeof w === 'number' && Number.isFinite(w)) out[id] = w;
  return out;
}

export function columnWidth(widths: Widths, propertyId: string): number {
  return widths[propertyId] ?? DEFAULT_COLUMN_WIDTH;
}

/** The name of a new column: "Column " and the number of properties plus one. */
export function newColumnName(propertyCount: number): string {
  return `Column ${propertyCount + 1}`;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
export const rowCountText = (n: number) => plural(n, 'row', 'rows');
export const hiddenColumnsText = (n: number) => `${n} hidden ${n === 1 ? 'column' : 'columns'}`;

type SortKey = { kind: 'empty' } | { kind: 'number'; n: number } | { kind: 'text'; s: string };

function headerSortKey(property: CellProperty, value: unknown): SortKey {
  if (property.type === 'checkbox') return { kind: 'number', n: value ? 1 : 0 };
  if (isEmptyCell(value)) return { kind: 'empty' };
  switch (property.type) {
    case 'number':
    case 'formula':
      if (typeof value === 'number' && Number.isFinite(value)) return { kind: 'number', n: value };
      if (
        property.type === 'number' &&
        typeof value === 'string' &&
        value.trim() !== '' &&
        Number.isFinite(Number(value))
      )
        return { kind: 'number', n: Number(value) };
      return { kind: 'text', s: textForm(value) };
    case 'date': {
      const reading = readDate(dateSource(value));
      return reading === null ? { kind: 'text', s: dateSource(value) } : { kind: 'number', n: reading.ms };
    }
    case 'select':
    case 'multi_select': {
      const options = optionsOf(property.config);
      const items = Array.isArray(value) ? value : [value];
      return { kind: 'text', s: items.map((v) => findOption(options, v)?.label ?? textForm(v)).join(', ') };
    }
    default:
      return { kind: 'text', s: textForm(value) };
  }
}

function compareKeys(a: SortKey, b: SortKey, collator: Intl.Collator): number {
  // Like the empty text, an absent value comes first ascending.
  if (a.kind === 'empty' || b.kind === 'empty') return a.kind === b.kind ? 0 : a.kind === 'empty' ? -1 : 1;
  if (a.kind === 'number' && b.kind === 'number') return a.n - b.n;
  if (a.kind === 'number') return -1;
  if (b.kind === 'number') return 1;
  return collator.compare(a.s, b.s);
}

/**
 * The rows in header-sort order, compared by the column's type: numbers numerically, dates by
 * instant, selects by option label, the rest by text. `valueOf` gives a row's value (formula
 * columns their computed one). The given array is not changed.
 */
export function headerSorted<R extends { id: string }>(
  rows: readonly R[],
  property: CellProperty,
  direction: SortDirection,
  valueOf: (row: R) => unknown,
  locale?: string,
): R[] {
  const collator = new Intl.Collator(locale, { numeric: true });
  const keyed = rows.map((row, index) => ({ row, index, key: headerSortKey(property, valueOf(row)) }));
  keyed.sort((a, b) => {
    const c = compareKeys(a.key, b.key, collator);
    return (direction === 'desc' ? -c : c) || a.index - b.index;
  });
  return keyed.map((k) => k.row);
}

export interface RowMove {
  rows: Row[];
  /** Positions to send, by row id: the moved row's, or every row's after a renumbering. */
  positions: Array<{ rowId: string; position: number }>;
}

/**
 * Moves the row at `from` to index `to`. Its position becomes the mean of its new neighbours'
 * (0 before the first, the previous one + 2 after the last). When that mean no longer lies
 * strictly between them, as repeated halving eventually makes it, every row is renumbered 1..n.
 */
export function moveRow(rows: readonly Row[], from: number, to: number): RowMove | null {
  if (from === to || from < 0 || from >= rows.length || to < 0 || to >= rows.length) return null;
  const next = [...rows];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  const before = to > 0 ? next[to - 1]!.position : 0;
  const after = to < next.length - 1 ? next[to + 1]!.position : before + 2;
  const position = (before + after) / 2;
  if (position > before && position < after) {
    next[to] = { ...moved!, position };
    return { rows: next, positions: [{ rowId: moved!.id, position }] };
  }
  const renumbered = next.map((row, i) => ({ ...row, position: i + 1 }));
  return {
    rows: renumbered,
    positions: renumbered
      .filter((row, i) => row.position !== next[i]!.position || row.id === moved!.id)
      .map((row) => ({ rowId: row.id, position: row.position })),
  };
}

export interface CellAddress {
  row: number;
  column: number;
}

/** Tab: next column, wrapping to the next row's first; Shift+Tab: previous column, stopping at the first. */
export function tabTarget(at: CellAddress, rowCount: number, columnCount: number, back: boolean): CellAddress | null {
  if (columnCount === 0) return null;
  if (back) return at.column > 0 ? { row: at.row, column: at.column - 1 } : null;
  if (at.column < columnCount - 1) return { row: at.row, column: at.column + 1 };
  return at.row < rowCount - 1 ? { row: at.row + 1, column: 0 } : null;
}

export function verticalTarget(at: CellAddress, rowCount: number, delta: 1 | -1): CellAddress | null {
  const row = at.row + delta;
  return row < 0 || row >= rowCount ? null : { row, column: at.column };
}

/** The short form of a cell in the list view, or null. */
export function cellSummaryText(property: CellProperty, value: unknown, locale?: string): string | null {
  if (value === null || value === undefined || value === '') return null;
  if (isTextLike(property.type)) {
    const text = textForm(value).slice(0, 60);
    return text === '' ? null : text;
  }
  switch (property.type) {
    case 'number':
      return textForm(value);
    case 'checkbox':
      return value ? '✓' : '✗';
    case 'date': {
      const start = dateSource(value);
      return start === '' ? null : formatDateCell(value, locale);
    }
    case 'select': {
      const option = findOption(optionsOf(property.config), value);
      return option ? option.label : textForm(value);
    }
    case 'multi_select': {
      if (!Array.isArray(value)) return null;
      const options = optionsOf(property.config);
      const text = value.map((v) => findOption(options, v)?.label ?? textForm(v)).join(', ');
      return text === '' ? null : text;
    }
    default:
      return null;
  }
}

/**
 * The first and last column whose cells get their content, one more on each side of those in
 * sight: the cells of the others stay empty, as a scroll step renders every cell it draws. All of
 * them while the box has no layout (`right` null).
 */
export function columnsInSight(
  columns: readonly { id: string }[],
  widths: Widths,
  left: number,
  right: number | null,
): [number, number] {
  if (right === null) return [0, columns.length - 1];
  let from = columns.length;
  let to = -1;
  let x = ROW_NUMBER_WIDTH;
  columns.forEach((column, i) => {
    const end = x + columnWidth(widths, column.id);
    if (end > left && x < right) {
      from = Math.min(from, i);
      to = i;
    }
    x = end;
  });
  if (to < 0) return [0, -1];
  return [Math.max(0, from - 1), Math.min(columns.length - 1, to + 1)];
}
