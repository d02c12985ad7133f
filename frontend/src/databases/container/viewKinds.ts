// The kinds of database views, in the order of the add-view menu.
import { BarChart3, Calendar, GanttChart, Kanban, LayoutGrid, List, Table, type LucideIcon } from 'lucide-react';

export interface ViewKind {
  type: string;
  labelKey: string;
  icon: LucideIcon;
}

export const VIEW_KINDS: readonly ViewKind[] = [
  { type: 'table', labelKey: 'views.table', icon: Table },
  { type: 'kanban', labelKey: 'views.kanban', icon: Kanban },
  { type: 'list', labelKey: 'views.list', icon: List },
  { type: 'chart', labelKey: 'views.chart', icon: BarChart3 },
  { type: 'calendar', labelKey: 'views.calendar', icon: Calendar },
  { type: 'gallery', labelKey: 'views.gallery', icon: LayoutGrid },
  { type: 'timeline', labelKey: 'views.timeline', icon: GanttChart },
];

/** A type outside the table shows the table icon. */
export function viewKind(type: string): ViewKind {
  return VIEW_KINDS.find((k) => k.type === type) ?? { type, labelKey: 'views.table', icon: Table };
}

/** Each word's first letter upper-cased: "gallery" → "Gallery". */
export function titleCase(text: string): string {
  return text.replace(/\b\p{L}/gu, (c) => c.toUpperCase());
}
