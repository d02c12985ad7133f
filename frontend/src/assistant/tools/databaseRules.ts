// Making the model's loose database input fit: cell keys by id, name or id fragment (by value
// type only as a last, reported resort), option labels, new options, property names in views.
import type { JsonObject, Property } from '../../api/types';
import { coerceCellValue } from '../contentFormat';
import { ownEntry } from '../../app/ownEntry';

export type Cells = Record<string, unknown>;

export interface SelectOption {
  id: string;
  label: string;
  color?: string;
}

const norm = (text: string) => text.trim().toLowerCase();
const hexOf = (text: string) => text.replace(/[^0-9a-fA-F]/g, '').toLowerCase();
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function optionsOf(property: Pick<Property, 'config'>): SelectOption[] {
  const options = (property.config as { options?: unknown } | null | undefined)?.options;
  return Array.isArray(options)
    ? options.filter(
        (o): o is SelectOption => typeof o === 'object' && o !== null && typeof (o as SelectOption).id === 'string',
      )
    : [];
}

/** Properties whose trimmed, lower-cased name no other property shares. */
function uniqueNames(properties: readonly Property[]): Map<string, Property> {
  const counts = new Map<string, number>();
  for (const p of properties) counts.set(norm(p.name), (counts.get(norm(p.name)) ?? 0) + 1);
  return new Map(properties.filter((p) => counts.get(norm(p.name)) === 1).map((p) => [norm(p.name), p]));
}

export interface TypeMatch {
  key: string;
  propertyId: string;
  propertyName: string;
}

export interface ResolvedCells {
  cells: Cells;
  unresolved: string[];
  /** Keys matched to a column only because the value's kind fits it: always reported. */
  byType: TypeMatch[];
}

const TEXT_LIKE = ['text', 'url', 'email', 'phone', 'date', 'select'];

function kindOf(value: unknown): string {
  if (typeof value === 'boolean') return 'checkbox';
  if (typeof value === 'number') return 'number';
  if (Array.isArray(value)) return 'multi_select';
  return 'text';
}

export function resolveCellKeys(cells: Cells, properties: readonly Property[]): ResolvedCells {
  const byId = new Map(properties.map((p) => [p.id, p]));
  const names = uniqueNames(properties);
  const taken = new Set<string>();
  const out = new Map<string, unknown>();
  const open: string[] = [];
  for (const [key, value] of Object.entries(cells)) {
    const take = (p: Property) => {
      taken.add(p.id);
      out.set(p.id, value);
    };
    const exact = byId.get(key);
    if (exact) {
      take(exact);
      continue;
    }
    const named = names.get(norm(key));
    if (named && !taken.has(named.id)) {
      take(named);
      continue;
    }
    const digits = hexOf(key);
    if (digits.length >= 12) {
      const untaken = properties.filter((p) => !taken.has(p.id));
      const same = untaken.find((p) => hexOf(p.id) === digits);
      const prefixed = untaken.filter((p) => hexOf(p.id).startsWith(digits) || digits.startsWith(hexOf(p.id)));
      const found = same ?? (prefixed.length === 1 ? prefixed[0] : undefined);
      if (found) {
        take(found);
        continue;
      }
    }
    open.push(key);
  }
  const unresolved: string[] = [];
  const byType: TypeMatch[] = [];
  for (const key of open) {
    const kind = kindOf(cells[key]);
    const fits = properties.filter(
      (p) => !taken.has(p.id) && (p.type === kind || (kind === 'text' && TEXT_LIKE.includes(p.type))),
    );
    if (fits.length === 1) {
      const p = fits[0]!;
      taken.add(p.id);
      out.set(p.id, cells[key]);
      byType.push({ key, propertyId: p.id, propertyName: p.name });
    } else {
      unresolved.push(key);
    }
  }
  return { cells: Object.fromEntries(out), unresolved, byType };
}

function labelMatch(options: readonly SelectOption[], value: string): SelectOption | undefined {
  if (options.some((o) => o.id === value)) return undefined;
  return options.find((o) => norm(String(o.label ?? '')) === norm(value));
}

/** Option labels in select cells replaced by the ids of their options. */
export function resolveOptionLabels(cells: Cells, properties: readonly Property[]): Cells {
  const out: Cells = { ...cells };
  for (const p of properties) {
    if (!Object.hasOwn(out, p.id)) continue;
    const options = optionsOf(p);
    if (options.length === 0) continue;
    const value = out[p.id];
    if (p.type === 'select' && typeof value === 'string') out[p.id] = labelMatch(options, value)?.id ?? value;
    if (p.type === 'multi_select' && Array.isArray(value))
      out[p.id] = value.map((v) => (typeof v === 'string' ? (labelMatch(options, v)?.id ?? v) : v));
  }
  return out;
}

export const OPTION_COLORS = ['gray', 'blue', 'green', 'orange', 'red', 'purple', 'pink', 'yellow'] as const;

export interface OptionPlan {
  cells: Cells;
  /** Properties that gained options, with their whole new config. */
  changed: { propertyId: string; config: JsonObject }[];
}

/**
 * New options for select values that name none, only on the properties listed in `eligible`
 * (those the key named by id or name). The colour follows the rotation by the option count.
 */
export function planMissingOptions(
  cells: Cells,
  properties: readonly Property[],
  eligible: ReadonlySet<string>,
  newId: () => string,
): OptionPlan {
  const out: Cells = { ...cells };
  const changed: OptionPlan['changed'] = [];
  for (const p of properties) {
    if (!Object.hasOwn(out, p.id) || !eligible.has(p.id)) continue;
    if (p.type !== 'select' && p.type !== 'multi_select') continue;
    const options = [...optionsOf(p)];
    let grew = false;
    const idFor = (value: string): string => {
      if (options.some((o) => o.id === value)) return value;
      const known = options.find((o) => norm(String(o.label ?? '')) === norm(value));
      if (known) return known.id;
      const option = { id: newId(), label: value, color: OPTION_COLORS[options.length % OPTION_COLORS.length] };
      options.push(option);
      grew = true;
      return option.id;
    };
    const value = out[p.id];
    if (p.type === 'select' && typeof value === 'string' && value !== '') out[p.id] = idFor(value);
    else if (p.type === 'multi_select' && Array.isArray(value))
      out[p.id] = value.map((v) => (typeof v === 'string' && v !== '' ? idFor(v) : v));
    if (grew)
      changed.push({
        propertyId: p.id,
        config: { ...(p.config ?? {}), options: options as unknown as JsonObject[] } as JsonObject,
      });
  }
  return { cells: out, changed };
}

/** Cells of one batch line: column names to coerced values, empty cells and extra cells left out. */
export function batchLineCells(
  columns: readonly string[],
  line: readonly string[],
  properties: readonly Property[],
): Cells {
  const cells: Cells = {};
  columns.forEach((column, i) => {
    const text = line[i];
    if (text === undefined || text === '') return;
    const property = properties.find((p) => norm(p.name) === norm(column));
    cells[column] = coerceCellValue(text, property?.type ?? 'text');
  });
  return cells;
}

const REFERENCE_KEYS = [
  'chart_x_property',
  'chart_y_property',
  'kanban_property',
  'calendar_property',
  'calendar_title_property',
  'calendar_color_property',
  'group_by',
  'cover_property',
  'start_date_property',
  'end_date_property',
];
const OPERATOR_ALIASES: Record<string, string> = {
  is: 'equals',
  '=': 'equals',
  is_not: 'not_equals',
  '!=': 'not_equals',
  does_not_contain: 'not_contains',
};

/** Property names in a view config replaced by property ids. */
export function resolveViewConfig(
  config: Record<string, unknown>,
  properties: readonly Property[],
): Record<string, unknown> {
  const names = uniqueNames(properties);
  const ids = new Set(properties.map((p) => p.id));
  const ref = (value: unknown): unknown => {
    if (typeof value !== 'string' || (UUID.test(value) && ids.has(value))) return value;
    return names.get(norm(value))?.id ?? value;
  };
  const out: Record<string, unknown> = { ...config };
  for (const key of REFERENCE_KEYS)
    if (out[key] !== undefined && out[key] !== null && out[key] !== '') out[key] = ref(out[key]);
  if (Array.isArray(out.filters)) {
    out.filters = out.filters.map((f) => {
      if (typeof f !== 'object' || f === null) return f;
      const { property, ...rest } = f as Record<string, unknown>;
      const propertyId = ref(rest.property_id ?? property);
      const operator =
        typeof rest.operator === 'string'
          ? (ownEntry(OPERATOR_ALIASES, rest.operator) ?? rest.operator)
          : rest.operator;
      let value = rest.value;
      const target = properties.find((p) => p.id === propertyId);
      if (target && (target.type === 'select' || target.type === 'multi_select') && typeof value === 'string') {
        const options = optionsOf(target);
        if (!options.some((o) => o.id === value))
          value = options.find((o) => norm(String(o.label ?? '')) === norm(value as string))?.id ?? value;
      }
      return { ...rest, property_id: propertyId, operator, value };
    });
  }
  if (Array.isArray(out.sorts))
    out.sorts = out.sorts.map((s) =>
      typeof s === 'object' && s !== null && 'property_id' in s
        ? { ...s, property_id: ref((s as Record<string, unknown>).property_id) }
        : s,
    );
  if (Array.isArray(out.visible_properties)) out.visible_properties = out.visible_properties.map(ref);
  return out;
}
