// How a cell shows and what its editors commit, without a screen: number formats, dates, links,
// option chips, page ids and formula values.
import { findOption, isEmptyCell, normalizeOptions, textForm, type SelectOption } from './cellValues';
import { readDate } from './dateReading';
import { numberText, readNumber } from '../formula/formula';

export type NumberFormat = 'number' | 'currency' | 'percent';

const CURRENCY = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' });

export function numberFormatOf(config: Record<string, unknown> | null | undefined): NumberFormat {
  const format = config?.format;
  return format === 'currency' || format === 'percent' ? format : 'number';
}

/** A number cell's text; a value that does not read as a number shows unchanged. */
export function formatNumberCell(value: unknown, format: NumberFormat): string {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? readNumber(value) : null;
  if (n === null) return textForm(value);
  if (format === 'currency') return CURRENCY.format(n);
  if (format === 'percent') return `${numberText(n)}%`;
  return numberText(n);
}

/** Integers in their text form, other numbers to exactly two decimals, anything else as text. */
export function formatFormulaValue(value: unknown): string {
  if (typeof value === 'number') return Number.isInteger(value) ? numberText(value) : value.toFixed(2);
  return textForm(value);
}

/** Only web addresses become links: a javascript: or file: value stays plain text. */
export function isWebLink(value: string): boolean {
  return /^https?:\/\//i.test(value);
}

/** The text a date cell stands for: its `start`, or a plain text date. */
export function dateSource(value: unknown): string {
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
    const start = (value as Record<string, unknown>).start;
    return typeof start === 'string' ? start : '';
  }
  return textForm(value);
}

/**
 * A date as month short, day and year in the locale. A date alone is that calendar day in every
 * time zone; a date with a time is the local day of that instant; anything else shows unchanged.
 */
export function formatDateCell(value: unknown, locale?: string, timeZone?: string): string {
  const source = dateSource(value);
  const reading = readDate(source);
  if (reading === null) return source;
  return mediumDate(locale, reading.dateOnly ? 'UTC' : timeZone).format(reading.ms);
}

// Building a formatter costs far more than using one; views format thousands of dates at a time.
const MEDIUM_DATES = new Map<string, Intl.DateTimeFormat>();

function mediumDate(locale: string | undefined, timeZone: string | undefined): Intl.DateTimeFormat {
  const key = `${locale ?? ''}|${timeZone ?? ''}`;
  let format = MEDIUM_DATES.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric', year: 'numeric', timeZone });
    MEDIUM_DATES.set(key, format);
  }
  return format;
}

/** The chosen options of a select or multi-select cell, in the value's order; unknown values dropped. */
// Normalised once per options list: a table renders the same property's cells many times a frame.
const NORMALIZED = new WeakMap<object, SelectOption[]>();

function normalizedOnce(options: unknown): readonly SelectOption[] {
  if (!Array.isArray(options)) return [];
  let normalized = NORMALIZED.get(options);
  if (!normalized) {
    normalized = normalizeOptions(options);
    NORMALIZED.set(options, normalized);
  }
  return normalized;
}

export function chosenOptions(value: unknown, config: Record<string, unknown> | null | undefined): SelectOption[] {
  const options = normalizedOnce(config?.options);
  const values = Array.isArray(value) ? value : [value];
  return values.flatMap((v) => findOption(options, v) ?? []);
}

/** The page ids of a page cell: a list, or a single id. */
export function pageIdsOf(value: unknown): string[] {
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string' && v !== '');
  return typeof value === 'string' && value !== '' ? [value] : [];
}

/** The value a text-like editor commits: the text, or null when it is empty. */
export function committedText(text: string): string | null {
  return text === '' ? null : text;
}

/** The value the number editor commits: the number, or null when the input is empty. */
export function committedNumber(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isNaN(n) ? null : n;
}

/** The value the date editor commits from a YYYY-MM-DD input. */
export function committedDate(input: string): { start: string } | null {
  return input === '' ? null : { start: input };
}

/** A date cell's text as the date input shows it. */
export function dateInputValue(value: unknown): string {
  return dateSource(value).slice(0, 10);
}

/** A click on an option of a single select: it chooses, or clears the cell when already chosen. */
export function toggleSelect(current: unknown, option: SelectOption): string | null {
  const chosen = typeof current === 'string' && (current === option.id || current === option.label);
  return chosen ? null : option.id;
}

/**
 * A click on an option of a multi-select: added at the end or removed; never an empty list. A
 * single value counts as a list of one, as the cell shows it, and entries that name no option stay.
 */
export function toggleMulti(current: unknown, option: SelectOption): unknown[] | null {
  const values: unknown[] = Array.isArray(current) ? current : isEmptyCell(current) ? [] : [current];
  const has = (v: unknown) => v === option.id || v === option.label;
  const next = values.some(has) ? values.filter((v) => !has(v)) : [...values, option.id];
  return next.length === 0 ? null : next;
}

/** Whether an option counts as chosen in a cell (by id or by label). */
export function isChosen(current: unknown, option: SelectOption): boolean {
  const values = Array.isArray(current) ? current : [current];
  return values.some((v) => v === option.id || v === option.label);
}
