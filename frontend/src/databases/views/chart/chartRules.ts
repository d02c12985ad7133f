// Chart rules: group labels, data points aggregated from the rows, their order by the view's
// sorts, axis labels and the colour schemes.
import type { JsonObject, RowSort } from '../../../api';
import { formatDateCell } from '../../cells/cellRules';
import { findOption, optionsOf, textForm } from '../../cells/cellValues';
import { evaluateFormula, numberText, readNumber, type FormulaProperty } from '../../formula/formula';
import { isTextLike } from '../../cells/propertyTypes';

export const CHART_TYPES = ['bar', 'line', 'pie', 'area'] as const;
export type ChartType = (typeof CHART_TYPES)[number];
export const AGGREGATIONS = ['count', 'sum', 'avg', 'min', 'max'] as const;
export type Aggregation = (typeof AGGREGATIONS)[number];

export const CHART_TYPE_LABELS: Record<ChartType, string> = { bar: 'Bar', line: 'Line', pie: 'Pie', area: 'Area' };
export const AGGREGATION_LABELS: Record<Aggregation, string> = {
  count: 'Count',
  sum: 'Sum',
  avg: 'Average',
  min: 'Min',
  max: 'Max',
};

export const COLOR_SCHEMES = {
  default: [
    '#6366f1',
    '#8b5cf6',
    '#a78bfa',
    '#c4b5fd',
    '#818cf8',
    '#4f46e5',
    '#7c3aed',
    '#6d28d9',
    '#5b21b6',
    '#4c1d95',
  ],
  vibrant: [
    '#ef4444',
    '#f97316',
    '#eab308',
    '#22c55e',
    '#06b6d4',
    '#3b82f6',
    '#8b5cf6',
    '#ec4899',
    '#f43f5e',
    '#14b8a6',
  ],
  pastel: [
    '#fca5a5',
    '#fdba74',
    '#fde047',
    '#86efac',
    '#67e8f9',
    '#93c5fd',
    '#c4b5fd',
    '#f9a8d4',
    '#fda4af',
    '#5eead4',
  ],
  earth: ['#92400e', '#b45309', '#a16207', '#4d7c0f', '#0e7490', '#1e40af', '#6b21a8', '#9d174d', '#be123c', '#0f766e'],
} as const;
export type ColorScheme = keyof typeof COLOR_SCHEMES;

export interface DataPoint {
  label: string;
  value: number;
}

type Prop = FormulaProperty & { id: string; name: string };
type ChartRow = { cells: JsonObject };

export interface ChartSettings {
  type: ChartType;
  x: string | null;
  y: string | null;
  aggregation: Aggregation;
  scheme: ColorScheme;
}

/** The chart keys of a view config, with their defaults. */
export function chartSettings(config: JsonObject | null | undefined): ChartSettings {
  const c = config ?? {};
  const pick = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
    (allowed as readonly unknown[]).includes(value) ? (value as T) : fallback;
  return {
    type: pick(c.chart_type, CHART_TYPES, 'bar'),
    x: typeof c.chart_x_property === 'string' ? c.chart_x_property : null,
    y: typeof c.chart_y_property === 'string' ? c.chart_y_property : null,
    aggregation: pick(c.chart_y_aggregation, AGGREGATIONS, 'count'),
    scheme: pick(c.chart_color_scheme, Object.keys(COLOR_SCHEMES) as ColorScheme[], 'default'),
  };
}

/** The config keys a Y choice sends: a property turns a count into a sum; clearing it counts again. */
export function yChoicePatch(propertyId: string | null, aggregation: Aggregation): JsonObject {
  if (propertyId === null) return { chart_y_property: null, chart_y_aggregation: 'count' };
  return { chart_y_property: propertyId, chart_y_aggregation: aggregation === 'count' ? 'sum' : aggregation };
}

function valueOf(property: Prop, properties: readonly Prop[], row: ChartRow): unknown {
  const formula = property.type === 'formula' ? property.config?.formula : undefined;
  if (typeof formula === 'string' && formula.trim() !== '') return evaluateFormula(formula, properties, row);
  return row.cells[property.id];
}

/** A number is itself, a text its numeric reading; anything else counts as 0. */
export function chartNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string') return readNumber(value) ?? 0;
  return 0;
}

export function chartGroupLabel(property: Pick<Prop, 'type' | 'config'>, value: unknown): string {
  if (value === undefined || value === null || value === '') return '(empty)';
  if (isTextLike(property.type)) return textForm(value).slice(0, 40) || '(empty)';
  switch (property.type) {
    case 'number':
      return typeof value === 'number' ? numberText(value) : textForm(value);
    case 'checkbox':
      return value ? 'Checked' : 'Unchecked';
    case 'date': {
      const start = typeof value === 'object' && !Array.isArray(value) ? (value as JsonObject).start : value;
      return typeof start === 'string' && start !== '' ? formatDateCell(value) : '(empty)';
    }
    case 'select':
      return optionsOf(property.config).find((o) => o.id === value)?.label ?? textForm(value);
    case 'multi_select': {
      const options = optionsOf(property.config);
      const text = (Array.isArray(value) ? value : [value])
        .map((v) => findOption(options, v)?.label ?? textForm(v))
        .join(', ');
      return text === '' ? '(empty)' : text;
    }
    default:
      return textForm(value);
  }
}

export function aggregate(values: readonly number[], aggregation: Aggregation): number {
  if (values.length === 0) return 0;
  switch (aggregation) {
    case 'count':
      return values.length;
    case 'sum':
      return values.reduce((a, b) => a + b, 0);
    case 'avg':
      return values.reduce((a, b) => a + b, 0) / values.length;
    case 'min':
      return values.reduce((a, b) => Math.min(a, b), Infinity);
    case 'max':
      return values.reduce((a, b) => Math.max(a, b), -Infinity);
  }
}

const collator = new Intl.Collator();

export function buildChartData(
  rows: readonly ChartRow[],
  properties: readonly Prop[],
  xId: string | null,
  yId: string | null,
  aggregation: Aggregation,
  sorts: readonly RowSort[] = [],
): DataPoint[] {
  const x = properties.find((p) => p.id === xId);
  const y = properties.find((p) => p.id === yId);
  if (!x) {
    if (y) return rows.map((row, i) => ({ label: `Row ${i + 1}`, value: chartNumber(valueOf(y, properties, row)) }));
    return [{ label: 'All rows', value: rows.length }];
  }
  const groups = new Map<string, ChartRow[]>();
  // Rows share few distinct values: each is labelled once (dates cost a formatter call each).
  const labels = new Map<unknown, string>();
  const labelOf = (value: unknown) => {
    const key = typeof value === 'object' && value !== null ? JSON.stringify(value) : value;
    let label = labels.get(key);
    if (label === undefined) labels.set(key, (label = chartGroupLabel(x, value)));
    return label;
  };
  for (const row of rows) {
    const label = labelOf(valueOf(x, properties, row));
    let list = groups.get(label);
    if (!list) groups.set(label, (list = []));
    list.push(row);
  }
  const numbers = (property: Prop, list: readonly ChartRow[]) =>
    list.map((row) => chartNumber(valueOf(property, properties, row)));
  const entries = [...groups].map(([label, list]) => ({
    label,
    list,
    value: y && aggregation !== 'count' ? aggregate(numbers(y, list), aggregation) : list.length,
  }));
  for (const sort of [...sorts].reverse()) {
    const property = properties.find((p) => p.id === sort.property_id);
    if (!property) continue;
    const sign = sort.direction === 'desc' ? -1 : 1;
    let key: (e: (typeof entries)[number]) => string | number;
    if (property.id === x.id) key = (e) => e.label;
    else if (y && property.id === y.id) key = (e) => e.value;
    else if (property.type === 'number' || property.type === 'formula') {
      const sums = new Map(entries.map((e) => [e, aggregate(numbers(property, e.list), aggregation)]));
      key = (e) => sums.get(e)!;
    } else key = (e) => textForm(valueOf(property, properties, e.list[0]!));
    entries.sort((a, b) => {
      const ka = key(a);
      const kb = key(b);
      const c = typeof ka === 'number' && typeof kb === 'number' ? ka - kb : collator.compare(String(ka), String(kb));
      return sign * c;
    });
  }
  return entries.map(({ label, value }) => ({ label, value }));
}

/** "Count", "Sum of Price", or "Value" when the Y property is gone. */
export function valueLabel(y: Prop | undefined, aggregation: Aggregation): string {
  if (aggregation === 'count') return 'Count';
  if (!y) return 'Value';
  return `${aggregation[0]!.toUpperCase()}${aggregation.slice(1)} of ${y.name}`;
}

/** A pie slice's label: the group label cut to 15 characters, and its whole percent. */
export function pieLabel(label: string, share: number): string {
  const name = label.length > 15 ? `${label.slice(0, 15)}…` : label;
  return `${name} (${Math.round(share * 100)}%)`;
}

const NUMBER = new Intl.NumberFormat(undefined, { maximumFractionDigits: 2 });
export const formatChartValue = (n: number): string => NUMBER.format(n);
