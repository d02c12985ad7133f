// The calendar's state and actions: the shown month, its events by day, events added, dragged to
// another day, edited and deleted.
import { useMemo, useRef, useState, type DragEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { Database, JsonObject, Row } from '../../../api';
import { calendarDays, calendarProperties, eventsByDay, rescheduled } from './calendarRules';
import { useLayoutStore } from '../../../stores/layoutStore';
import type { CellSaveStatus } from '../rowSaveQueue';
import { useViewRows, type RowsUpdate } from '../useViewRows';

export interface CalendarViewProps {
  database: Database;
  rows: Row[];
  onRowsChange(rows: RowsUpdate): void;
  datePropertyId: string | null;
  onDatePropertyChange(id: string): void;
  titlePropertyId: string | null;
  onTitlePropertyChange(id: string): void;
  colorPropertyId: string | null;
  onColorPropertyChange(id: string): void;
  pageId?: string | null;
  onSaveStatusChange?(status: CellSaveStatus): void;
  readOnly?: boolean;
}

export interface OpenPopover {
  day: string;
  anchor: { top: number; bottom: number; left: number };
}

export interface EditingEvent {
  rowId: string;
  /** The cell in edit mode when the editor opens. */
  propertyId: string | null;
}

const EVENT_DRAG_TYPE = 'text/x-calendar-event';

export function useCalendarView(props: CalendarViewProps) {
  const { database, rows, datePropertyId, titlePropertyId, colorPropertyId } = props;
  const { t, i18n } = useTranslation('database');
  const rowActions = useViewRows(props);
  const [month, setMonth] = useState(() => {
    const now = new Date();
    return { year: now.getFullYear(), month: now.getMonth() };
  });
  const [adding, setAdding] = useState<string | null>(null);
  const [dragOver, setDragOver] = useState<string | null>(null);
  const [popover, setPopover] = useState<OpenPopover | null>(null);
  const [editing, setEditing] = useState<EditingEvent | null>(null);
  const dragRef = useRef<string | null>(null);

  const chosen = calendarProperties(database.properties, datePropertyId, titlePropertyId, colorPropertyId);
  const dateId = chosen.date?.id ?? null;
  // The week starts on the day the user chose in the settings (Sunday unless Monday was chosen).
  const firstWeekday = useLayoutStore((s) => s.startWeekOnMonday) ? 1 : 0;
  const days = useMemo(() => calendarDays(month.year, month.month, firstWeekday), [month, firstWeekday]);
  const events = useMemo(() => (dateId ? eventsByDay(rows, dateId) : new Map<string, Row[]>()), [rows, dateId]);

  const shiftMonth = (delta: number) =>
    setMonth(({ year, month: m }) => {
      const at = new Date(year, m + delta, 1);
      return { year: at.getFullYear(), month: at.getMonth() };
    });
  const today = () => {
    const now = new Date();
    setMonth({ year: now.getFullYear(), month: now.getMonth() });
  };

  const addEvent = async (day: string) => {
    if (adding || !dateId) return;
    setAdding(day);
    const row = await rowActions.create({ [dateId]: { start: day } }, t('calendar.failedToAddEvent'));
    setAdding(null);
    if (row) setEditing({ rowId: row.id, propertyId: database.properties[0]?.id ?? null });
  };

  const startDrag = (event: DragEvent<HTMLElement>, row: Row) => {
    dragRef.current = row.id;
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData(EVENT_DRAG_TYPE, row.id);
  };
  const overDay = (event: DragEvent<HTMLElement>, day: string) => {
    if (!dragRef.current) return;
    event.preventDefault();
    if (dragOver !== day) setDragOver(day);
  };
  const endDrag = () => {
    dragRef.current = null;
    setDragOver(null);
  };
  const dropOnDay = (event: DragEvent<HTMLElement>, day: string) => {
    const rowId = dragRef.current;
    if (!rowId) return;
    event.preventDefault();
    endDrag();
    const row = rows.find((r) => r.id === rowId);
    if (!row || !dateId) return;
    const value = rescheduled(row.cells[dateId], day);
    if (!value) return;
    const next: Row = { ...row, cells: { ...row.cells, [dateId]: value } };
    void rowActions.update(
      row,
      next,
      { [dateId]: value },
      { putBack: true, failure: t('calendar.failedToReschedule') },
    );
  };

  const editCell = (row: Row, propertyId: string, value: unknown) => {
    const next: Row = { ...row, cells: { ...row.cells, [propertyId]: value } as JsonObject };
    void rowActions.update(row, next, { [propertyId]: value } as JsonObject, {
      putBack: false,
      failure: t('calendar.failedToUpdateEvent'),
    });
  };

  const deleteEvent = async (row: Row) => {
    setEditing(null);
    await rowActions.remove(row, t('calendar.failedToDeleteEvent'));
  };

  return {
    t,
    language: i18n.language,
    readOnly: !!props.readOnly,
    chosen,
    month,
    days,
    events,
    shiftMonth,
    today,
    adding,
    addEvent,
    dragOver,
    startDrag,
    overDay,
    endDrag,
    dropOnDay,
    popover,
    setPopover,
    editing,
    setEditing,
    editCell,
    deleteEvent,
  };
}

export type CalendarState = ReturnType<typeof useCalendarView>;
