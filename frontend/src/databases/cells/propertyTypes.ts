// The property types of a database, in the order of every type list, with what pickers and
// column headers show for each.
import {
  Calendar,
  CircleChevronDown,
  FileText,
  Hash,
  Link,
  ListChecks,
  Mail,
  Phone,
  SquareCheckBig,
  SquareFunction,
  Type,
  type LucideIcon,
} from 'lucide-react';

export type PropertyType =
  'text' | 'number' | 'date' | 'checkbox' | 'select' | 'multi_select' | 'url' | 'email' | 'phone' | 'formula' | 'page';

export interface PropertyTypeInfo {
  type: PropertyType;
  label: string;
  glyph: string;
  icon: LucideIcon;
}

export const PROPERTY_TYPES: readonly PropertyTypeInfo[] = [
  { type: 'text', label: 'Text', glyph: 'T', icon: Type },
  { type: 'number', label: 'Number', glyph: '#', icon: Hash },
  { type: 'date', label: 'Date', glyph: '○', icon: Calendar },
  { type: 'checkbox', label: 'Checkbox', glyph: '✓', icon: SquareCheckBig },
  { type: 'select', label: 'Select', glyph: '▾', icon: CircleChevronDown },
  { type: 'multi_select', label: 'Multi-select', glyph: '▾▾', icon: ListChecks },
  { type: 'url', label: 'URL', glyph: '↗', icon: Link },
  { type: 'email', label: 'Email', glyph: '@', icon: Mail },
  { type: 'phone', label: 'Phone', glyph: '✆', icon: Phone },
  { type: 'formula', label: 'Formula', glyph: 'ƒ', icon: SquareFunction },
  { type: 'page', label: 'Page', glyph: '▤', icon: FileText },
];

const BY_TYPE = new Map<string, PropertyTypeInfo>(PROPERTY_TYPES.map((info) => [info.type, info]));

export function isPropertyType(type: string): type is PropertyType {
  return BY_TYPE.has(type);
}

/** A type outside the table shows as text, labelled with its own name. */
export function propertyTypeInfo(type: string): PropertyTypeInfo {
  return BY_TYPE.get(type) ?? { type: type as PropertyType, label: type, glyph: 'T', icon: Type };
}

export function propertyTypeGlyph(type: string): string {
  return propertyTypeInfo(type).glyph;
}

export function propertyTypeLabel(type: string): string {
  return propertyTypeInfo(type).label;
}

const TEXT_LIKE: ReadonlySet<string> = new Set(['text', 'url', 'email', 'phone']);

export function isTextLike(type: string): boolean {
  return TEXT_LIKE.has(type);
}
