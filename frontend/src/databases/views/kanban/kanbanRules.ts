// Kanban board rules: the grouping property, the columns in their saved order, the cards of each
// column, positions between cards, and what a card or column drop changes.
import type { JsonObject, Property } from '../../../api';
import { formatDateCell } from '../../cells/cellRules';
import { readDate } from '../../cells/dateReading';
import { findOption, isEmptyCell, optionsOf, textForm, type CellProperty } from '../../cells/cellValues';

export interface KanbanColumn {
  /** Option id; null for the column of rows without a value. */
  id: string | null;
  label: string;
  color: string;
}

/** What the board needs of a row. */
export interface KanbanRow {
  id: string;
  cells: JsonObject;
  position: number;
}

/** The column-drag data of the no-value column. */
export const NO_VALUE_KEY = '__null__';
export const COLUMN_DRAG_TYPE = 'text/x-kanban-column';

/** The `select` property named by the id; a multi-select or any other type does not group. */
export function groupingProperty<P extends CellProperty & { id: string }>(
  properties: readonly P[],
  id: string | null | undefined,
): P | null {
  return properties.find((p) => p.id === id && p.type === 'select') ?? null;
}

/** Options in their order, then the no-value column; a saved order first, the rest after. */
export function kanbanColumns(
  property: Pick<Property, 'name' | 'config'>,
  order: unknown,
  hideNoValue: boolean,
): KanbanColumn[] {
  const all: KanbanColumn[] = [
    ...optionsOf(property.config).map((o) => ({ id: o.id, label: o.label, color: o.color })),
    { id: null, label: property.name, color: 'gray' },
  ];
  let columns = all;
  if (Array.isArray(order) && order.length > 0) {
    const first: KanbanColumn[] = [];
    for (const id of order) {
      if (id !== null && typeof id !== 'string') continue;
      const column = all.find((c) => c.id === id);
      if (column && !first.includes(column)) first.push(column);
    }
    columns = [...first, ...all.filter((c) => !first.includes(c))];
  }
  return hideNoValue ? columns.filter((c) => c.id !== null) : columns;
}

/** The id of the column a grouping cell belongs in: an option matched by id, then by label. */
export function columnIdOf(property: Pick<Property, 'config'>, value: unknown): string | null | undefined {
  if (isEmptyCell(value)) return null;
  return findOption(optionsOf(property.config), value)?.id;
}

/** The cards of each column (keyed by option id, '' for no value), by ascending position. */
export function groupCards<R extends KanbanRow>(
  rows: readonly R[],
  property: Pick<Property, 'id' | 'config'>,
): Map<string, R[]> {
  const groups = new Map<string, R[]>();
  const options = optionsOf(property.config);
  for (const row of rows) {
    const value = row.cells[property.id];
    const id = isEmptyCell(value) ? null : findOption(options, value)?.id;
    if (id === undefined) continue;
    const key = id ?? '';
    let list = groups.get(key);
    if (!list) groups.set(key, (list = []));
    list.push(row);
  }
  for (const list of groups.values()) list.sort((a, b) => a.position - b.position);
  return groups;
}

export const columnKey = (id: string | null): string => id ?? '';

/**
 * The rows with each one equal to its previous copy (same position, same update time, same cells)
 * given as that copy: a reload that changed nothing leaves the board's cards as they are.
 */
export function reuseEqualRows<R extends KanbanRow & { updated_at?: string }>(
  previous: ReadonlyMap<string, R>,
  rows: readonly R[],
): R[] {
  return rows.map((row) => {
    const old = previous.get(row.id);
    if (!old || old === row) return row;
    const same =
      old.position === row.position &&
      old.updated_at === row.updated_at &&
      JSON.stringify(old.cells) === JSON.stringify(row.cells);
    return same ? old : row;
  });
}

/**
 * The new grouping with every column whose cards are the same rows as before given its previous
 * list, so a change to one row repaints only the columns it touches.
 */
export function keepUnchangedColumns<R>(previous: ReadonlyMap<string, R[]>, next: Map<string, R[]>): Map<string, R[]> {
  for (const [key, list] of next) {
    const old = previous.get(key);
    if (old && old.length === list.length && old.every((row, i) => row === list[i])) next.set(key, old);
  }
  return next;
}

/**
 * A board whose columns hold at most REVEAL_AT_ONCE cards opens whole. A longer one opens with its
 * columns empty, since that frame also tears down the view before, and then takes REVEAL_STEP
 * more cards per column each frame.
 */
export const REVEAL_AT_ONCE = 8;
export const REVEAL_STEP = 4;

/**
 * How many cards each column shows after one more reveal step; Infinity once the longest column
 * is shown whole, so cards that arrive later appear at once.
 */
export function nextRevealCount(shown: number, longest: number, step = REVEAL_STEP): number {
  const next = shown + step;
  return next >= longest ? Infinity : next;
}

/** The position for a card placed at index i among the cards shown. */
export function positionForIndex(cards: readonly { position: number }[], i: number): number {
  if (cards.length === 0) return 1;
  if (i <= 0) return cards[0]!.position - 1;
  if (i >= cards.length) return cards[cards.length - 1]!.position + 1;
  return (cards[i - 1]!.position + cards[i]!.position) / 2;
}

export interface CardMove {
  /** Cells to send: the grouping cell when the column changes, else none. */
  cells: JsonObject;
  position: number;
  /** The grouping cell's new value: the option's id, or the empty text for the no-value column. */
  value: string;
}

/**
 * What dropping a card at {column, index} changes, or null when it stays where it is. `cards` are
 * the target column's cards as shown, the dragged one included when it is already there.
 */
export function planCardMove(
  row: KanbanRow,
  property: Pick<Property, 'id' | 'config'>,
  target: { columnId: string | null; index: number },
  cards: readonly KanbanRow[],
): CardMove | null {
  const current = columnIdOf(property, row.cells[property.id]);
  const sameColumn = current === target.columnId;
  let index = target.index;
  const own = cards.findIndex((c) => c.id === row.id);
  if (sameColumn && own >= 0) {
    if (index === own || index === own + 1) return null;
    if (index > own) index -= 1;
  }
  const neighbours = cards.filter((c) => c.id !== row.id);
  const position = positionForIndex(neighbours, index);
  // The no-value column stores the empty text, which every filter and column counts as empty.
  const value = target.columnId ?? '';
  const stored = row.cells[property.id];
  const changed = !sameColumn || (target.columnId !== null && stored !== value);
  return { cells: changed ? { [property.id]: value } : {}, position, value };
}

/** The column order after dragging the column at s into gap t, or null when nothing moves. */
export function moveColumn(
  columns: readonly KanbanColumn[],
  s: number,
  t: number,
  noValueHidden: boolean,
): Array<string | null> | null {
  if (t === s || t === s + 1) return null;
  const ids = columns.map((c) => c.id);
  const [moved] = ids.splice(s, 1);
  ids.splice(s < t ? t - 1 : t, 0, moved!);
  if (noValueHidden && !ids.includes(null)) ids.push(null);
  return ids;
}

/** The gap a column drag points at: before a column, or after it right of its middle. */
export function columnGap(middles: readonly number[], x: number): number {
  const i = middles.findIndex((m) => m > x);
  return i < 0 ? middles.length : i;
}

/** A card's title: the text of the first property's value. Empty when there is none. */
export function cardTitle(property: CellProperty | undefined, value: unknown, locale?: string): string {
  if (!property || isEmptyCell(value)) return '';
  switch (property.type) {
    case 'select':
      return findOption(optionsOf(property.config), value)?.label ?? '';
    case 'multi_select': {
      const options = optionsOf(property.config);
      return (Array.isArray(value) ? value : [value])
        .map((v) => findOption(options, v)?.label ?? textForm(v))
        .join(', ');
    }
    case 'date': {
      const start =
        typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject).start : value;
      return typeof start === 'string' ? formatDateCell(value, locale) : textForm(value);
    }
    case 'checkbox':
      return value ? '✓' : '✗';
    default:
      return textForm(value);
  }
}

/** The short text of a chip for other types: the first 30 characters of the value's text form. */
export function chipText(value: unknown): string {
  return textForm(value).slice(0, 30);
}

const SHORT_UTC = new Intl.DateTimeFormat(undefined, { dateStyle: 'short', timeZone: 'UTC' });
const SHORT_LOCAL = new Intl.DateTimeFormat(undefined, { dateStyle: 'short' });

/** A chip's date in the locale's short style; null without a `start`. A date alone is that day everywhere. */
export function shortDate(value: unknown): string | null {
  const start =
    typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject).start : value;
  if (typeof start !== 'string' || start === '') return null;
  const reading = readDate(start);
  if (reading === null) return start;
  return (reading.dateOnly ? SHORT_UTC : SHORT_LOCAL).format(reading.ms);
}
