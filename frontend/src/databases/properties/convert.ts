// Converting existing cells when a property changes type: the rule for every pair of types, the
// preview that the type-change dialog shows, the options derived from existing values and the row
// updates that the property editor sends.
import {
  OPTION_COLORS,
  isEmptyCell,
  newOptionId,
  normalizeOptions,
  textForm,
  type SelectOption,
} from '../cells/cellValues';
import { readDate } from '../cells/dateReading';
import { readNumber } from '../formula/formula';
import { isTextLike } from '../cells/propertyTypes';

type Config = Record<string, unknown> | null | undefined;

export interface ConversionResult {
  value: unknown;
  /** False when the value was left as it was: same type, or an empty cell. */
  converted: boolean;
  /** False when information is lost or the value cannot be carried over. */
  lossless: boolean;
}

export interface ConversionPreview {
  total: number;
  /** Values carried over without loss. */
  convertible: number;
  /** Values that become empty. */
  willBeNull: number;
  /** Values that are kept only in part or replaced by another value. */
  willChange: number;
  alreadyEmpty: number;
  samples: Array<{ before: unknown; after: unknown }>;
}

export interface RowUpdate {
  rowId: string;
  cells: Record<string, unknown>;
}

export interface ConvertibleRow {
  id: string;
  cells?: Record<string, unknown> | null;
}

const lossless = (value: unknown): ConversionResult => ({ value, converted: true, lossless: true });
const lossy = (value: unknown = null): ConversionResult => ({ value, converted: true, lossless: false });

function looseNumber(value: unknown): number | null {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  const text = textForm(value).trim();
  return text === '' ? null : readNumber(text);
}

/**
 * The `start` of a date cell for a text: a date alone stays that calendar date (an instant at UTC
 * midnight would show as the day before west of UTC); a date with a time is its UTC timestamp.
 */
export function dateOfText(text: string): string | null {
  const reading = readDate(text);
  if (reading === null) return null;
  return reading.dateOnly ? reading.day : new Date(reading.ms).toISOString();
}

const toDate = (text: string): ConversionResult => {
  const start = dateOfText(text);
  return start === null ? lossy() : lossless({ start });
};

// JSON carries no Infinity: the service would store null, so such a value counts as emptied.
const toNumber = (value: unknown): ConversionResult => {
  const n = looseNumber(value);
  return n === null || !Number.isFinite(n) ? lossy() : lossless(n);
};

/** The option of `options` whose label matches the text, ignoring case and surrounding space. */
function optionByLabel(options: readonly SelectOption[], text: string): SelectOption | undefined {
  const wanted = text.trim().toLowerCase();
  return options.find((o) => o.label.toLowerCase() === wanted);
}

/** The new option an old one becomes: the one of its label, else one that kept its id. */
function carriedOptionId(options: readonly SelectOption[], label: string, oldId: unknown): string | undefined {
  return optionByLabel(options, label)?.id ?? options.find((o) => o.id === oldId)?.id;
}

function labelOf(oldOptions: readonly SelectOption[], id: unknown): string {
  const key = textForm(id);
  return oldOptions.find((o) => o.id === key)?.label ?? key;
}

const TRUE_WORDS = new Set(['true', 'yes', '1', 'on']);
const FALSE_WORDS = new Set(['false', 'no', '0', 'off']);

function splitList(text: string): string[] {
  return text
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

function fromText(text: string, newType: string, newOptions: readonly SelectOption[]): ConversionResult {
  switch (newType) {
    case 'number':
      return toNumber(text);
    case 'checkbox': {
      const word = text.trim().toLowerCase();
      if (TRUE_WORDS.has(word)) return lossless(true);
      if (FALSE_WORDS.has(word)) return lossless(false);
      return lossy(true);
    }
    case 'date':
      return toDate(text);
    case 'select': {
      const option = optionByLabel(newOptions, text);
      return option ? lossless(option.id) : lossy();
    }
    case 'multi_select': {
      const parts = splitList(text);
      const ids = parts.flatMap((part) => optionByLabel(newOptions, part)?.id ?? []);
      if (ids.length === 0) return lossy();
      return ids.length === parts.length ? lossless(ids) : lossy(ids);
    }
    case 'page':
      return lossy();
    default:
      return lossy(text);
  }
}

function fromNumber(value: unknown, newType: string, newOptions: readonly SelectOption[]): ConversionResult {
  const n = looseNumber(value);
  if (isTextLike(newType)) return lossless(n === null ? textForm(value) : textForm(n));
  if (n === null) return lossy();
  switch (newType) {
    case 'checkbox':
      return lossless(n !== 0);
    case 'date': {
      const ms = n > 1e12 && n < 1e16 ? n : n > 1e9 && n < 1e13 ? n * 1000 : NaN;
      return Math.abs(ms) <= 8.64e15 ? lossless({ start: new Date(ms).toISOString() }) : lossy();
    }
    case 'select': {
      const option = optionByLabel(newOptions, textForm(n));
      return option ? lossless(option.id) : lossy();
    }
    default:
      return lossy();
  }
}

function fromCheckbox(value: unknown, newType: string): ConversionResult {
  if (isTextLike(newType)) return lossless(value ? 'true' : 'false');
  if (newType === 'number') return lossless(value ? 1 : 0);
  return lossy();
}

function fromDate(value: unknown, newType: string): ConversionResult {
  const start =
    typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>).start
      : undefined;
  const source = typeof start === 'string' && start !== '' ? start : textForm(value);
  const ms = readDate(source)?.ms ?? null;
  if (isTextLike(newType)) return lossless(ms === null ? source : new Date(ms).toISOString().slice(0, 10));
  switch (newType) {
    case 'number':
      return ms === null ? lossy() : lossless(Math.floor(ms / 1000));
    case 'checkbox':
      return lossy(true);
    default:
      return lossy();
  }
}

function fromSelect(
  value: unknown,
  newType: string,
  oldOptions: readonly SelectOption[],
  newOptions: readonly SelectOption[],
): ConversionResult {
  const label = labelOf(oldOptions, value);
  if (isTextLike(newType)) return lossless(label);
  switch (newType) {
    case 'multi_select': {
      const id = carriedOptionId(newOptions, label, value);
      return id === undefined ? lossy() : lossless([id]);
    }
    case 'number':
      return toNumber(label);
    case 'checkbox':
      return lossy(true);
    case 'date':
      return toDate(label);
    default:
      return lossy();
  }
}

function fromMultiSelect(
  value: unknown,
  newType: string,
  oldOptions: readonly SelectOption[],
  newOptions: readonly SelectOption[],
): ConversionResult {
  if (!Array.isArray(value) || value.length === 0) return { value: null, converted: false, lossless: true };
  const labels = value.map((id) => labelOf(oldOptions, id));
  const single = value.length === 1;
  if (isTextLike(newType)) return lossless(labels.join(', '));
  switch (newType) {
    case 'select': {
      const id = carriedOptionId(newOptions, labels[0], value[0]);
      if (id === undefined) return lossy();
      return single ? lossless(id) : lossy(id);
    }
    case 'number':
      return single ? toNumber(labels[0]) : lossy();
    case 'checkbox':
      return lossy(true);
    case 'date':
      return single ? toDate(labels[0]) : lossy();
    default:
      return lossy();
  }
}

export function convertCellValue(
  value: unknown,
  oldType: string,
  newType: string,
  oldConfig: Config = {},
  newConfig: Config = {},
): ConversionResult {
  if (oldType === newType) return { value, converted: false, lossless: true };
  if (isEmptyCell(value)) return { value: null, converted: false, lossless: true };
  if (oldType === 'formula') return lossy();
  // Every value is dropped: a formula computes its own.
  if (newType === 'formula') return lossy();
  if (isTextLike(oldType) && isTextLike(newType)) return lossless(value);

  const newOptions = normalizeOptions(newConfig?.options);
  if (isTextLike(oldType)) return fromText(textForm(value), newType, newOptions);
  switch (oldType) {
    case 'number':
      return fromNumber(value, newType, newOptions);
    case 'checkbox':
      return fromCheckbox(value, newType);
    case 'date':
      return fromDate(value, newType);
    case 'select':
      return fromSelect(value, newType, normalizeOptions(oldConfig?.options), newOptions);
    case 'multi_select':
      return fromMultiSelect(value, newType, normalizeOptions(oldConfig?.options), newOptions);
  }
  // Page cells and types this client does not know keep only their text (page ids joined by ", ").
  return isTextLike(newType) ? lossy(textForm(value)) : lossy();
}

const cellOf = (row: ConvertibleRow, propertyId: string): unknown => row.cells?.[propertyId] ?? null;

export function previewConversion(
  rows: readonly ConvertibleRow[],
  propertyId: string,
  oldType: string,
  newType: string,
  oldConfig: Config = {},
  newConfig: Config = {},
): ConversionPreview {
  const preview: ConversionPreview = {
    total: rows.length,
    convertible: 0,
    willBeNull: 0,
    willChange: 0,
    alreadyEmpty: 0,
    samples: [],
  };
  for (const row of rows) {
    const cell = cellOf(row, propertyId);
    if (isEmptyCell(cell)) {
      preview.alreadyEmpty++;
      continue;
    }
    const result = convertCellValue(cell, oldType, newType, oldConfig, newConfig);
    // A value that is emptied or altered is a loss, whatever the rule calls it.
    if (result.converted && isEmptyCell(result.value)) preview.willBeNull++;
    else if (!result.lossless) preview.willChange++;
    else preview.convertible++;
    if (result.converted && preview.samples.length < 5) preview.samples.push({ before: cell, after: result.value });
  }
  return preview;
}

export function planConversion(
  rows: readonly ConvertibleRow[],
  propertyId: string,
  oldType: string,
  newType: string,
  oldConfig: Config = {},
  newConfig: Config = {},
): RowUpdate[] {
  const updates: RowUpdate[] = [];
  for (const row of rows) {
    const result = convertCellValue(cellOf(row, propertyId), oldType, newType, oldConfig, newConfig);
    if (result.converted) updates.push({ rowId: row.id, cells: { [propertyId]: result.value } });
  }
  return updates;
}

export function deriveOptions(
  rows: readonly ConvertibleRow[],
  propertyId: string,
  oldType: string,
  oldConfig: Config,
  existingOptions: readonly SelectOption[],
): SelectOption[] {
  const oldOptions = normalizeOptions(oldConfig?.options);
  const known = new Set(existingOptions.map((o) => o.label.toLowerCase()));
  const labels: string[] = [];
  const collect = (label: string) => {
    const key = label.toLowerCase();
    if (label === '' || known.has(key)) return;
    known.add(key);
    labels.push(label);
  };
  for (const row of rows) {
    const cell = cellOf(row, propertyId);
    if (isEmptyCell(cell)) continue;
    if (oldType === 'multi_select') {
      if (Array.isArray(cell))
        for (const element of cell) if (typeof element === 'string') collect(labelOf(oldOptions, element));
    } else if (oldType === 'select') {
      collect(labelOf(oldOptions, cell));
    } else {
      collect(textForm(cell).trim());
    }
  }
  const created = labels.map((label, i) => ({
    id: newOptionId(),
    label,
    color: OPTION_COLORS[(existingOptions.length + i) % OPTION_COLORS.length],
  }));
  return [...existingOptions, ...created];
}

export function planOptionConversion(
  rows: readonly ConvertibleRow[],
  propertyId: string,
  oldType: string,
  newType: 'select' | 'multi_select',
  oldConfig: Config,
  options: readonly SelectOption[],
): RowUpdate[] {
  const normalised = normalizeOptions(options);
  const updates: RowUpdate[] = [];
  for (const row of rows) {
    const cell = cellOf(row, propertyId);
    if (isEmptyCell(cell)) continue;
    let value: unknown;
    if (isTextLike(oldType)) {
      const text = textForm(cell);
      if (newType === 'multi_select') {
        const ids = splitList(text).flatMap((part) => optionByLabel(normalised, part)?.id ?? []);
        value = ids.length > 0 ? ids : null;
      } else {
        value = optionByLabel(normalised, text)?.id ?? null;
      }
    } else {
      const result = convertCellValue(cell, oldType, newType, oldConfig, { options: normalised });
      if (!result.converted) continue;
      value = result.value;
    }
    updates.push({ rowId: row.id, cells: { [propertyId]: value } });
  }
  return updates;
}
