// Cell values and select options: emptiness, option lookup, option colours and the text form of
// any cell value.
import { numberText, type FormulaProperty } from '../formula/formula';

/** What the cells need of a property: the service's record or any object of that shape. */
export type CellProperty = FormulaProperty;

export const OPTION_COLORS = ['gray', 'red', 'orange', 'yellow', 'green', 'blue', 'purple', 'pink'] as const;
export type OptionColor = (typeof OPTION_COLORS)[number];

export interface SelectOption {
  id: string;
  label: string;
  color: string;
}

// Whole class names, so that the style sheet generator finds them.
const CHIP_CLASSES: Record<OptionColor, string> = {
  gray: 'bg-ink-100 text-ink-600',
  red: 'bg-red-100 text-red-700',
  orange: 'bg-orange-100 text-orange-700',
  yellow: 'bg-yellow-100 text-yellow-700',
  green: 'bg-green-100 text-green-700',
  blue: 'bg-blue-100 text-blue-700',
  purple: 'bg-purple-100 text-purple-700',
  pink: 'bg-pink-100 text-pink-700',
};

const DOT_CLASSES: Record<OptionColor, string> = {
  gray: 'bg-ink-400',
  red: 'bg-red-400',
  orange: 'bg-orange-400',
  yellow: 'bg-yellow-400',
  green: 'bg-green-400',
  blue: 'bg-blue-400',
  purple: 'bg-purple-400',
  pink: 'bg-pink-400',
};

/** A colour outside the palette shows as gray. */
export function optionColor(color: unknown): OptionColor {
  return (OPTION_COLORS as readonly unknown[]).includes(color) ? (color as OptionColor) : 'gray';
}

export function optionChipClass(color: unknown): string {
  return CHIP_CLASSES[optionColor(color)];
}

export function optionDotClass(color: unknown): string {
  return DOT_CLASSES[optionColor(color)];
}

/** Options from a config value; an option without an id answers to its label. */
export function normalizeOptions(options: unknown): SelectOption[] {
  if (!Array.isArray(options)) return [];
  return options
    .filter((o): o is Record<string, unknown> => typeof o === 'object' && o !== null)
    .map((o) => {
      const label = typeof o.label === 'string' ? o.label : o.label == null ? '' : String(o.label);
      const id = typeof o.id === 'string' && o.id !== '' ? o.id : label;
      return { ...o, id, label, color: typeof o.color === 'string' ? o.color : 'gray' };
    });
}

/** The options of a property's config, normalised. */
export function optionsOf(config: Record<string, unknown> | null | undefined): SelectOption[] {
  return normalizeOptions(config?.options);
}

/** A cell value matches its option by id first, then by label. */
export function findOption(options: readonly SelectOption[], value: unknown): SelectOption | undefined {
  if (typeof value !== 'string') return undefined;
  return options.find((o) => o.id === value) ?? options.find((o) => o.label === value);
}

export function isEmptyCell(value: unknown): boolean {
  return value === undefined || value === null || value === '' || (Array.isArray(value) && value.length === 0);
}

/** How a value reads as text: numbers in their text form, lists joined by ", ". */
export function textForm(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return numberText(value);
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  if (Array.isArray(value)) return value.map(textForm).join(', ');
  return JSON.stringify(value);
}

/** A new option id: a random UUID, or 8 base-36 characters where the platform has no generator. */
export function newOptionId(): string {
  const uuid = globalThis.crypto?.randomUUID;
  if (typeof uuid === 'function') return uuid.call(globalThis.crypto);
  let id = '';
  while (id.length < 8) id += Math.floor(Math.random() * 36).toString(36);
  return id;
}
