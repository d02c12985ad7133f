// Calendar rules: the month grid, the day an event sits on, the chosen properties, rescheduling
// and where the popover of a day's hidden events goes.
import type { JsonObject } from '../../../api';
import { findOption, isEmptyCell, optionsOf, textForm, type CellProperty } from '../../cells/cellValues';
import { readDate } from '../../cells/dateReading';

export const VISIBLE_EVENTS = 3;

type Prop = CellProperty & { id: string };

/** 42 local dates from the first weekday on or before the first of the month (1 = Monday). */
export function calendarDays(year: number, month: number, firstWeekday = 1): Date[] {
  const first = new Date(year, month, 1);
  const offset = (first.getDay() - firstWeekday + 7) % 7;
  return Array.from({ length: 42 }, (_, i) => new Date(year, month, 1 - offset + i));
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The local date of a grid day as YYYY-MM-DD. */
export function dayKey(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/**
 * The day an event sits on: the calendar date written in `start` (or in a plain text), whatever its
 * time and zone; a text that is no date (30 February, say) places the row on no day.
 */
export function eventDay(value: unknown): string | null {
  const source =
    typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject).start : value;
  if (typeof source !== 'string') return null;
  return readDate(source)?.day ?? null;
}

/** The rows of each day, in the rows' order. */
export function eventsByDay<R extends { cells: JsonObject }>(
  rows: readonly R[],
  datePropertyId: string,
): Map<string, R[]> {
  const days = new Map<string, R[]>();
  for (const row of rows) {
    const day = eventDay(row.cells[datePropertyId]);
    if (day === null) continue;
    let list = days.get(day);
    if (!list) days.set(day, (list = []));
    list.push(row);
  }
  return days;
}

export interface CalendarProperties<P extends Prop> {
  date: P | null;
  title: P | null;
  color: P | null;
}

export function calendarProperties<P extends Prop>(
  properties: readonly P[],
  dateId: string | null | undefined,
  titleId: string | null | undefined,
  colorId: string | null | undefined,
): CalendarProperties<P> {
  const date =
    properties.find((p) => p.id === dateId && p.type === 'date') ?? properties.find((p) => p.type === 'date') ?? null;
  const title = properties.find((p) => p.id === titleId) ?? properties[0] ?? null;
  const color =
    properties.find((p) => p.id === colorId && p.type === 'select') ??
    properties.find((p) => p.type === 'select') ??
    null;
  return { date, title, color };
}

export function eventTitle(property: CellProperty | null, value: unknown): string {
  if (!property || isEmptyCell(value)) return '';
  if (property.type === 'select') return findOption(optionsOf(property.config), value)?.label ?? '';
  return textForm(value);
}

/** The colour of an event: its option's colour, else indigo. */
export function eventColor(property: CellProperty | null, value: unknown): string {
  if (!property) return 'indigo';
  return findOption(optionsOf(property.config), value)?.color ?? 'indigo';
}

function shiftDay(key: string, days: number): string {
  const [y, m, d] = key.split('-').map(Number) as [number, number, number];
  const at = new Date(Date.UTC(y, m - 1, d + days));
  return `${at.getUTCFullYear()}-${pad(at.getUTCMonth() + 1)}-${pad(at.getUTCDate())}`;
}

function daysBetween(from: string, to: string): number {
  const at = (key: string) => {
    const [y, m, d] = key.split('-').map(Number) as [number, number, number];
    return Date.UTC(y, m - 1, d);
  };
  return Math.round((at(to) - at(from)) / 86_400_000);
}

/**
 * The date cell of an event dropped on `day`, or null when it already sits there. A time of day
 * in `start` is dropped; an `end` moves by the same number of days, so the event keeps its length;
 * the cell's other fields (another client's) stay as they were.
 */
export function rescheduled(value: unknown, day: string): JsonObject | null {
  const from = eventDay(value);
  if (from === day) return null;
  const cell = typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonObject) : null;
  const next: JsonObject = { ...cell, start: day };
  const end = cell?.end;
  if (end !== undefined && end !== null) {
    const endDay = typeof end === 'string' ? eventDay(end) : null;
    next.end =
      endDay !== null && from !== null ? shiftDay(endDay, daysBetween(from, day)) + (end as string).slice(10) : end;
  }
  return next;
}

export interface PopoverPlace {
  /** Distance of the popover's top from the window's top, or of its bottom from the window's bottom. */
  top?: number;
  bottom?: number;
  left: number;
  maxHeight: number;
}

export const POPOVER_WIDTH = 240;
const EDGE = 8;

/** Below the button, or above it when less than 200 px remain below and more room is above. */
export function popoverPlace(
  button: { top: number; bottom: number; left: number },
  viewport: { width: number; height: number },
): PopoverPlace {
  const left = Math.max(EDGE, Math.min(button.left, viewport.width - POPOVER_WIDTH - EDGE));
  // The room between the button and the window's edge; the popover keeps 8 px from both.
  const below = viewport.height - button.bottom;
  const above = button.top;
  const up = below < 200 && above > below;
  const maxHeight = Math.max(160, (up ? above : below) - 16);
  return up
    ? { bottom: viewport.height - button.top + EDGE, left, maxHeight }
    : { top: button.bottom + EDGE, left, maxHeight };
}

/** Every word's first letter upper-cased: month names in French are lower-case. */
export function capitalizeWords(text: string): string {
  return text.replace(/(^|\s)(\p{L})/gu, (_, space: string, letter: string) => space + letter.toUpperCase());
}
