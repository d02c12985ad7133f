// The calendar view: rows on a month grid by a date property; events are added on a day, dragged
// to another day and edited in a dialog.
import { Calendar, ChevronLeft, ChevronRight, Plus, Settings2, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { FloatingLayer } from '../../../components/FloatingLayer';
import type { Property, Row } from '../../../api';
import {
  VISIBLE_EVENTS,
  capitalizeWords,
  dayKey,
  eventColor,
  eventTitle,
  popoverPlace,
  POPOVER_WIDTH,
} from './calendarRules';
import { isEmptyCell } from '../../cells/cellValues';
import { DatabaseCell } from '../../cells/DatabaseCell';
import { computeFormulaCells } from '../../formula/formula';
import { PropertyTypeIcon } from '../../cells/PropertyTypeIcon';
import { useCalendarView, type CalendarState, type CalendarViewProps } from './useCalendarView';
import { usePopoverClose } from '../../usePopoverClose';
import { ownEntry } from '../../../app/ownEntry';

export type { CalendarViewProps };

// Whole class names, so that the style sheet generator finds them: background, text, dot, hover ring.
// Saturday and Sunday, wherever the week starts.
const isWeekend = (date: Date) => date.getDay() === 0 || date.getDay() === 6;

const EVENT_COLORS: Record<string, string> = {
  indigo: 'bg-indigo-100 text-indigo-700 hover:ring-indigo-300 [--dot:theme(colors.indigo.500)]',
  gray: 'bg-ink-100 text-ink-700 hover:ring-ink-300 [--dot:theme(colors.ink.400)]',
  red: 'bg-red-100 text-red-700 hover:ring-red-300 [--dot:theme(colors.red.500)]',
  orange: 'bg-orange-100 text-orange-700 hover:ring-orange-300 [--dot:theme(colors.orange.500)]',
  yellow: 'bg-yellow-100 text-yellow-700 hover:ring-yellow-300 [--dot:theme(colors.yellow.500)]',
  green: 'bg-green-100 text-green-700 hover:ring-green-300 [--dot:theme(colors.green.500)]',
  blue: 'bg-blue-100 text-blue-700 hover:ring-blue-300 [--dot:theme(colors.blue.500)]',
  purple: 'bg-purple-100 text-purple-700 hover:ring-purple-300 [--dot:theme(colors.purple.500)]',
  pink: 'bg-pink-100 text-pink-700 hover:ring-pink-300 [--dot:theme(colors.pink.500)]',
};

export function CalendarView(props: CalendarViewProps) {
  const c = useCalendarView(props);
  const { t } = c;
  const [options, setOptions] = useState(false);
  const [optionsButton, setOptionsButton] = useState<HTMLButtonElement | null>(null);
  if (!c.chosen.date) {
    return (
      <div className="flex flex-col items-center gap-2 p-10 text-center text-ink-500" data-testid="calendar-no-date">
        <Calendar size={28} className="text-ink-300" />
        <div className="text-sm font-medium text-ink-700">{t('calendar.noDateProperty')}</div>
        <div className="text-xs">{t('calendar.noDatePropertyDesc')}</div>
      </div>
    );
  }
  const monthTitle = capitalizeWords(
    new Intl.DateTimeFormat(c.language, { month: 'long', year: 'numeric' }).format(
      new Date(c.month.year, c.month.month, 1),
    ),
  );
  const weekdays = c.days.slice(0, 7).map((d) => new Intl.DateTimeFormat(c.language, { weekday: 'short' }).format(d));
  const todayKey = dayKey(new Date());
  const closeOverlays = () => {
    c.setPopover(null);
    c.setEditing(null);
  };
  return (
    <div
      className="flex h-full min-h-0 flex-col"
      data-testid="calendar-view"
      onMouseDown={(e) =>
        !(e.target as HTMLElement).closest('[data-calendar-overlay]') && (c.popover || c.editing) && closeOverlays()
      }
    >
      <div className="flex items-center gap-2 px-3 py-2">
        <div className="text-sm font-semibold text-ink-800" data-testid="calendar-month">
          {monthTitle}
        </div>
        <button
          type="button"
          title={t('calendar.prevMonth')}
          className="rounded p-1 text-ink-500 hover:bg-ink-100"
          onClick={() => c.shiftMonth(-1)}
          data-testid="calendar-prev"
        >
          <ChevronLeft size={16} />
        </button>
        <button
          type="button"
          title={t('calendar.nextMonth')}
          className="rounded p-1 text-ink-500 hover:bg-ink-100"
          onClick={() => c.shiftMonth(1)}
          data-testid="calendar-next"
        >
          <ChevronRight size={16} />
        </button>
        <button
          type="button"
          className="rounded px-2 py-1 text-xs text-ink-600 hover:bg-ink-100"
          onClick={c.today}
          data-testid="calendar-today"
        >
          {t('calendar.today')}
        </button>
        <span className="flex-1" />
        {!c.readOnly && (
          <div>
            <button
              ref={setOptionsButton}
              type="button"
              className="flex items-center gap-1 rounded px-2 py-1 text-xs text-ink-600 hover:bg-ink-100"
              onClick={() => setOptions(!options)}
              data-testid="calendar-options"
            >
              <Settings2 size={14} /> {t('calendar.options')}
            </button>
            {options && (
              <FloatingLayer anchor={optionsButton} placement="below-end">
                <OptionsPanel props={props} c={c} onClose={() => setOptions(false)} />
              </FloatingLayer>
            )}
          </div>
        )}
      </div>
      <div className="grid grid-cols-7 border-b border-ink-100 text-center text-[11px] font-medium uppercase">
        {weekdays.map((name, i) => (
          <div key={name} className={`py-1 ${isWeekend(c.days[i]!) ? 'text-ink-300' : 'text-ink-500'}`}>
            {name}
          </div>
        ))}
      </div>
      <div
        className="grid min-h-0 flex-1 auto-rows-[minmax(min-content,auto)] grid-cols-7 overflow-y-auto"
        data-testid="calendar-grid"
      >
        {c.days.map((date) => {
          const key = dayKey(date);
          return (
            <Day
              key={key}
              c={c}
              date={date}
              dayKey={key}
              inMonth={date.getMonth() === c.month.month}
              weekend={isWeekend(date)}
              today={key === todayKey}
            />
          );
        })}
      </div>
      {c.popover && <DayEventsPopover c={c} />}
      {c.editing && (
        <EventEditor c={c} rows={props.rows} properties={props.database.properties} pageId={props.database.page_id} />
      )}
    </div>
  );
}

function Day({
  c,
  date,
  dayKey: key,
  inMonth,
  weekend,
  today,
}: {
  c: CalendarState;
  date: Date;
  dayKey: string;
  inMonth: boolean;
  weekend: boolean;
  today: boolean;
}) {
  const events = c.events.get(key) ?? [];
  const hidden = events.length - VISIBLE_EVENTS;
  return (
    <div
      className={`group relative flex min-h-[96px] min-w-0 flex-col gap-0.5 border-b border-r border-ink-100 p-1 ${inMonth ? (weekend ? 'bg-ink-50/60' : '') : 'bg-ink-50 text-ink-300'} ${c.dragOver === key ? 'outline outline-2 -outline-offset-2 outline-indigo-400' : ''}`}
      data-testid="calendar-day"
      data-day={key}
      onDragOver={(e) => c.overDay(e, key)}
      onDrop={(e) => c.dropOnDay(e, key)}
    >
      <div className="flex items-center">
        <span
          className={`flex h-6 w-6 items-center justify-center rounded-full text-xs ${today ? 'bg-indigo-600 font-semibold text-white' : inMonth ? 'text-ink-700' : ''}`}
        >
          {date.getDate()}
        </span>
        <span className="flex-1" />
        {!c.readOnly && (
          <button
            type="button"
            title={c.t('calendar.addEvent')}
            disabled={c.adding === key}
            className="invisible rounded p-0.5 text-ink-400 hover:bg-ink-100 disabled:opacity-50 group-hover:visible"
            onClick={() => void c.addEvent(key)}
            data-testid="calendar-add"
          >
            <Plus size={12} />
          </button>
        )}
      </div>
      {events.slice(0, VISIBLE_EVENTS).map((row) => (
        <EventChip key={row.id} c={c} row={row} />
      ))}
      {hidden > 0 && (
        <button
          type="button"
          data-calendar-overlay
          className="self-start rounded px-1 text-[11px] text-ink-500 hover:bg-ink-100"
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            c.setPopover({ day: key, anchor: { top: r.top, bottom: r.bottom, left: r.left } });
          }}
          data-testid="calendar-more"
        >
          {c.t('calendar.moreEvents', { count: hidden })}
        </button>
      )}
    </div>
  );
}

function EventChip({ c, row, onOpen }: { c: CalendarState; row: Row; onOpen?(): void }) {
  const { title: titleProperty, color } = c.chosen;
  const title =
    eventTitle(titleProperty, titleProperty ? row.cells[titleProperty.id] : undefined) || c.t('calendar.untitled');
  const colour =
    ownEntry(EVENT_COLORS, eventColor(color, color ? row.cells[color.id] : undefined)) ?? EVENT_COLORS.indigo;
  return (
    <button
      type="button"
      draggable={!c.readOnly}
      onDragStart={(e) => c.startDrag(e, row)}
      onDragEnd={c.endDrag}
      title={title}
      data-calendar-overlay
      className={`flex min-w-0 items-center gap-1 rounded px-1 py-0.5 text-left text-[11px] hover:ring-1 ${colour}`}
      onClick={() => {
        onOpen?.();
        c.setEditing({ rowId: row.id, propertyId: null });
      }}
      data-testid="calendar-event"
      data-row-id={row.id}
    >
      <span className="h-1.5 w-1.5 shrink-0 rounded-full bg-[var(--dot)]" />
      <span className="truncate">{title}</span>
    </button>
  );
}

function DayEventsPopover({ c }: { c: CalendarState }) {
  const popover = c.popover!;
  const ref = usePopoverClose<HTMLDivElement>(() => c.setPopover(null));
  const place = popoverPlace(popover.anchor, { width: window.innerWidth, height: window.innerHeight });
  const [y, m, d] = popover.day.split('-').map(Number) as [number, number, number];
  const heading = capitalizeWords(
    new Intl.DateTimeFormat(c.language, { weekday: 'long', day: 'numeric', month: 'long' }).format(
      new Date(y, m - 1, d),
    ),
  );
  return (
    <div
      ref={ref}
      data-calendar-overlay
      className="fixed z-50 flex flex-col rounded-lg border border-ink-200 bg-white p-2 shadow-elevated"
      style={{ ...place, width: POPOVER_WIDTH, maxHeight: place.maxHeight }}
      data-testid="calendar-popover"
    >
      <div className="mb-1 flex items-center">
        <span className="flex-1 text-xs font-semibold text-ink-700">{heading}</span>
        <button
          type="button"
          title={c.t('calendar.close')}
          className="rounded p-0.5 text-ink-400 hover:bg-ink-100"
          onClick={() => c.setPopover(null)}
        >
          <X size={12} />
        </button>
      </div>
      <div className="flex flex-col gap-0.5 overflow-y-auto">
        {(c.events.get(popover.day) ?? []).map((row) => (
          <EventChip key={row.id} c={c} row={row} onOpen={() => c.setPopover(null)} />
        ))}
      </div>
    </div>
  );
}

function OptionsPanel({ props, c, onClose }: { props: CalendarViewProps; c: CalendarState; onClose(): void }) {
  const ref = usePopoverClose<HTMLDivElement>(onClose);
  const { t } = c;
  const all = props.database.properties;
  const dates = all.filter((p) => p.type === 'date');
  const selects = all.filter((p) => p.type === 'select');
  const select = 'w-full rounded border border-ink-200 bg-white px-1.5 py-1 text-xs text-ink-700';
  const line = (label: string, control: React.ReactNode) => (
    <label className="flex flex-col gap-1 text-xs text-ink-500">
      {label}
      {control}
    </label>
  );
  return (
    <div
      ref={ref}
      className="flex w-60 flex-col gap-2 rounded-lg border border-ink-200 bg-white p-3 shadow-elevated"
      data-testid="calendar-options-panel"
    >
      {line(
        t('calendar.dateProperty'),
        <select
          className={select}
          value={c.chosen.date?.id ?? ''}
          onChange={(e) => props.onDatePropertyChange(e.target.value)}
          data-testid="calendar-date-property"
        >
          {dates.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>,
      )}
      {line(
        t('calendar.labelProperty'),
        <select
          className={select}
          value={c.chosen.title?.id ?? ''}
          onChange={(e) => props.onTitlePropertyChange(e.target.value)}
          data-testid="calendar-title-property"
        >
          {all.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>,
      )}
      {line(
        t('calendar.colorProperty'),
        <select
          className={select}
          value={c.chosen.color?.id ?? ''}
          disabled={selects.length === 0}
          onChange={(e) => props.onColorPropertyChange(e.target.value)}
          data-testid="calendar-color-property"
        >
          {selects.length === 0 ? (
            <option value="">{t('calendar.noColorProperty')}</option>
          ) : (
            selects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))
          )}
        </select>,
      )}
    </div>
  );
}

function EventEditor({
  c,
  rows,
  properties,
  pageId,
}: {
  c: CalendarState;
  rows: Row[];
  properties: Property[];
  pageId: string;
}) {
  const { t } = c;
  const editing = c.editing!;
  const [cell, setCell] = useState<string | null>(editing.propertyId);
  const row = rows.find((r) => r.id === editing.rowId) ?? null;
  if (!row) return null;
  const cells = computeFormulaCells(properties, row);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/20"
      onMouseDown={(e) => e.target === e.currentTarget && c.setEditing(null)}
      data-testid="event-editor-backdrop"
    >
      <div
        data-calendar-overlay
        className="w-[360px] max-w-[calc(100vw-2rem)] rounded-lg bg-white p-4 shadow-elevated"
        role="dialog"
        data-testid="event-editor"
      >
        <div className="mb-3 flex items-center gap-2">
          <span className="flex-1 text-sm font-semibold text-ink-800">{t('calendar.editEvent')}</span>
          {!c.readOnly && (
            <button
              type="button"
              title={t('calendar.deleteEvent')}
              className="rounded p-1 text-ink-400 hover:text-red-600"
              onClick={() => void c.deleteEvent(row)}
              data-testid="event-delete"
            >
              <Trash2 size={14} />
            </button>
          )}
          <button
            type="button"
            title={t('calendar.close')}
            className="rounded p-1 text-ink-400 hover:bg-ink-100"
            onClick={() => c.setEditing(null)}
          >
            <X size={14} />
          </button>
        </div>
        <div className="flex flex-col gap-2">
          {properties.map((p) => (
            <div key={p.id} className="flex items-start gap-2 text-sm">
              <span className="flex w-28 shrink-0 items-center gap-1 truncate pt-0.5 text-xs text-ink-500">
                <PropertyTypeIcon type={p.type} size={12} /> {p.name}
              </span>
              <div
                className="min-w-0 flex-1 cursor-text rounded px-1 py-0.5 hover:bg-ink-50"
                onClick={() => !c.readOnly && p.type !== 'formula' && setCell(p.id)}
                data-testid="event-cell"
              >
                {cell !== p.id && isEmptyCell(cells[p.id]) && p.type !== 'checkbox' ? (
                  <span className="text-xs text-ink-300">{t('calendar.empty')}</span>
                ) : (
                  <DatabaseCell
                    property={p}
                    value={cells[p.id]}
                    editing={cell === p.id}
                    onChange={(v) => c.editCell(row, p.id, v)}
                    onStopEditing={() => setCell(null)}
                    databasePageId={pageId}
                  />
                )}
              </div>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
