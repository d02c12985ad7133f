// CSV rules of the import: parsing, decimal separator detection, type inference, options from a
// column and the cell value of a field for its target property.
import { OPTION_COLORS, newOptionId, optionsOf, type CellProperty, type SelectOption } from '../cells/cellValues';
import { dateOfText } from '../properties/convert';
import { readDate } from '../cells/dateReading';
import { readNumber } from '../formula/formula';

export type DecimalSeparator = 'dot' | 'comma';

/** The types a created column can take, in the order of the type select. */
export const IMPORTABLE_TYPES = [
  { type: 'text', glyph: 'T', labelKey: 'properties.text' },
  { type: 'number', glyph: '#', labelKey: 'properties.number' },
  { type: 'date', glyph: '○', labelKey: 'properties.date' },
  { type: 'checkbox', glyph: '✓', labelKey: 'properties.checkbox' },
  { type: 'select', glyph: '▾', labelKey: 'properties.select' },
  { type: 'multi_select', glyph: '▾▾', labelKey: 'properties.multiSelect' },
  { type: 'url', glyph: '↗', labelKey: 'properties.url' },
  { type: 'email', glyph: '@', labelKey: 'properties.email' },
] as const;

export type ImportableType = (typeof IMPORTABLE_TYPES)[number]['type'];

/** Records of field texts; the comma is the only separator. A leading byte-order mark is not data. */
export function parseCsv(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = '';
  let quoted = false;
  const n = text.length;
  // Runs of plain characters are copied in one slice: a file of 10,000 rows is read in a blink.
  const special = /[",\r\n]/g;
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  while (i < n) {
    if (quoted) {
      const q = text.indexOf('"', i);
      if (q < 0) {
        field += text.slice(i);
        break;
      }
      field += text.slice(i, q);
      if (text.charCodeAt(q + 1) === 34) {
        field += '"';
        i = q + 2;
      } else {
        quoted = false;
        i = q + 1;
      }
      continue;
    }
    special.lastIndex = i;
    const match = special.exec(text);
    if (!match) {
      field += text.slice(i);
      break;
    }
    const at = match.index;
    field += text.slice(i, at);
    const ch = text.charCodeAt(at);
    if (ch === 34) {
      quoted = true;
      i = at + 1;
    } else if (ch === 44) {
      record.push(field);
      field = '';
      i = at + 1;
    } else {
      // A line feed, a carriage return and line feed, or a lone carriage return.
      record.push(field);
      records.push(record);
      record = [];
      field = '';
      i = at + (ch === 13 && text.charCodeAt(at + 1) === 10 ? 2 : 1);
    }
  }
  if (field !== '' || record.length > 0) {
    record.push(field);
    records.push(record);
  }
  const last = records[records.length - 1];
  if (last && last.every((f) => f === '')) records.pop();
  return records;
}

/** Every field of the data rows, row by row, without copying them into one list. */
export function* dataFields(rows: readonly string[][]): Iterable<string> {
  for (const row of rows) yield* row;
}

const COMMA_DECIMAL = /^-?\d+,\d+$/;
const DOT_DECIMAL = /^-?\d+\.\d+$/;

/** `comma` only when more of the first 500 non-blank fields look like 3,5 than like 3.5. */
export function detectDecimalSeparator(texts: Iterable<string>): DecimalSeparator {
  let comma = 0;
  let dot = 0;
  let seen = 0;
  for (const text of texts) {
    const t = text.trim();
    if (t === '') continue;
    if (++seen > 500) break;
    if (COMMA_DECIMAL.test(t)) comma++;
    else if (DOT_DECIMAL.test(t)) dot++;
  }
  return comma > dot ? 'comma' : 'dot';
}

function numberOf(text: string, separator: DecimalSeparator): number | null {
  return readNumber(separator === 'comma' ? text.replace(',', '.') : text);
}

const BOOLEAN_WORDS = new Set(['true', 'false', 'yes', 'no', '1', '0']);
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const URL_START = /^(?:https?:\/\/|www\.)/i;
const DATE = /^\d{4}-\d{2}-\d{2}(?:[ T]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;
const SHARE = 0.9;

function splitParts(text: string): string[] {
  return text
    .split(/[,;]/)
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

/** The type a created column gets from its fields. */
export function inferColumnType(texts: readonly string[], separator: DecimalSeparator): ImportableType {
  const values = texts.map((t) => t.trim()).filter((t) => t !== '');
  const n = values.length;
  if (n === 0) return 'text';
  const most = (test: (v: string) => boolean) => values.filter(test).length >= SHARE * n;
  if (most((v) => BOOLEAN_WORDS.has(v.toLowerCase()))) return 'checkbox';
  if (most((v) => numberOf(v, separator) !== null)) return 'number';
  if (most((v) => EMAIL.test(v))) return 'email';
  if (most((v) => URL_START.test(v))) return 'url';
  if (n >= 5 && most((v) => DATE.test(v) && readDate(v) !== null)) return 'date';
  if (values.filter((v) => /[,;]/.test(v)).length >= n / 2) {
    const parts = values.flatMap(splitParts);
    const distinct = new Set(parts).size;
    if (parts.length > 0 && distinct <= 30 && distinct <= 0.3 * parts.length) return 'multi_select';
  }
  const counts = new Map<string, number>();
  for (const v of values) counts.set(v, (counts.get(v) ?? 0) + 1);
  const top = Math.max(...counts.values());
  if (counts.size <= 20 && n >= 3 && counts.size <= 0.3 * n && top >= 3) return 'select';
  return 'text';
}

/** One option per distinct value in order of first appearance, coloured through the palette. */
export function buildOptionsFromValues(texts: readonly string[], split: boolean): SelectOption[] {
  const labels: string[] = [];
  const seen = new Set<string>();
  for (const text of texts) {
    for (const part of split ? splitParts(text) : [text.trim()]) {
      if (part === '' || seen.has(part)) continue;
      seen.add(part);
      labels.push(part);
    }
  }
  return labels.map((label, i) => ({ id: newOptionId(), label, color: OPTION_COLORS[i % OPTION_COLORS.length]! }));
}

export interface CsvField {
  /** The cell value; undefined leaves the cell out. */
  value: unknown;
  /** Texts of the field that had a value in the file and could not be carried over. */
  lost: string[];
}

function byLabel(options: readonly SelectOption[], label: string): SelectOption | undefined {
  const wanted = label.toLowerCase();
  return options.find((o) => o.label.toLowerCase() === wanted);
}

/** A field's value for its target property, with what of it could not be converted. */
export function convertCsvField(text: string, property: CellProperty, separator: DecimalSeparator): CsvField {
  const trimmed = text.trim();
  if (trimmed === '') return { value: undefined, lost: [] };
  switch (property.type) {
    case 'number': {
      const n = numberOf(trimmed, separator);
      return n === null ? { value: undefined, lost: [trimmed] } : { value: n, lost: [] };
    }
    case 'checkbox': {
      const word = trimmed.toLowerCase();
      return { value: word === 'true' || word === '1' || word === 'yes', lost: [] };
    }
    case 'date': {
      const start = dateOfText(trimmed);
      return { value: start === null ? trimmed : { start }, lost: [] };
    }
    case 'select': {
      const option = byLabel(optionsOf(property.config), trimmed);
      return option ? { value: option.id, lost: [] } : { value: undefined, lost: [trimmed] };
    }
    case 'multi_select': {
      const options = optionsOf(property.config);
      const ids: string[] = [];
      const lost: string[] = [];
      for (const part of splitParts(trimmed)) {
        const option = byLabel(options, part);
        if (option) ids.push(option.id);
        else lost.push(part);
      }
      return { value: ids.length > 0 ? ids : undefined, lost };
    }
    default:
      return { value: text, lost: [] };
  }
}

/** A field's value for its target property; undefined leaves the cell out. */
export function csvCellValue(text: string, property: CellProperty, separator: DecimalSeparator): unknown {
  return convertCsvField(text, property, separator).value;
}
