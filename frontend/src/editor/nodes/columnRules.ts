// Column widths and the clean-up of emptied columns, as pure rules over plain numbers.

/** The smallest share of the row a column keeps while a divider is dragged. */
export const MIN_COLUMN_WIDTH = 0.1;

const round4 = (x: number): number => Math.round(x * 10000) / 10000;

/** The width of each of n new columns: 1/n to 4 decimals. */
export function evenColumnWidth(n: number): number {
  return round4(1 / Math.max(1, n));
}

/** A column's stored width as a flex weight: 0.5 when absent or not a number. */
export function columnWidth(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0.5;
}

/**
 * The widths of the two columns beside a divider after moving it by `delta` (a fraction of the
 * row): neither drops below the minimum, the left one yielding last.
 */
export function dragWidths(a: number, b: number, delta: number): { left: number; right: number } {
  let left = a + delta;
  let right = b - delta;
  if (left < MIN_COLUMN_WIDTH) {
    right -= MIN_COLUMN_WIDTH - left;
    left = MIN_COLUMN_WIDTH;
  }
  if (right < MIN_COLUMN_WIDTH) {
    left -= MIN_COLUMN_WIDTH - right;
    right = MIN_COLUMN_WIDTH;
  }
  return { left: round4(left), right: round4(right) };
}

export interface ColumnState {
  /** Holds only one empty paragraph. */
  empty: boolean;
  /** Held something before the transaction being cleaned up after. */
  emptiedNow: boolean;
  /** Contains the selection's start. */
  holdsSelection: boolean;
}

export type ColumnCleanup =
  { kind: 'delete' } | { kind: 'unwrap'; keep: number } | { kind: 'rebuild'; keep: number[]; width: number };

/**
 * What becomes of a row after a transaction: null when nothing changes. Only a column this
 * transaction emptied goes, so a freshly inserted row keeps its empty columns until they are used.
 */
export function planColumnCleanup(columns: readonly ColumnState[]): ColumnCleanup | null {
  const goes = (c: ColumnState) => c.empty && c.emptiedNow && !c.holdsSelection;
  if (!columns.some(goes)) return null;
  const keep = columns.flatMap((c, i) => (goes(c) ? [] : [i]));
  if (keep.length === 0) return { kind: 'delete' };
  if (keep.length === 1) return { kind: 'unwrap', keep: keep[0] };
  return { kind: 'rebuild', keep, width: evenColumnWidth(keep.length) };
}
