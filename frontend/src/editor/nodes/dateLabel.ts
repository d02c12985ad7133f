// The text of a date chip. Dates are local calendar dates: days are counted between calendar
// dates, never through instants, so a daylight-saving change or a UTC offset cannot shift them.

export interface CalendarDate {
  year: number;
  month: number; // 1-12
  day: number;
}

export interface DateWords {
  today: string;
  tomorrow: string;
  yesterday: string;
  /** Put before a formatted date. */
  prefix: string;
}

/** Reads YYYY-MM-DD as a calendar date; null for anything else, including 2026-02-30. */
export function parseCalendarDate(text: string): CalendarDate | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const probe = new Date(Date.UTC(year, month - 1, day));
  if (probe.getUTCFullYear() !== year || probe.getUTCMonth() !== month - 1 || probe.getUTCDate() !== day) return null;
  return { year, month, day };
}

/** The local calendar date of an instant. */
export function localCalendarDate(now: Date): CalendarDate {
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

/** The stored form of a local calendar date. */
export function formatCalendarDate(date: CalendarDate): string {
  const pad = (n: number, w: number) => String(n).padStart(w, '0');
  return `${pad(date.year, 4)}-${pad(date.month, 2)}-${pad(date.day, 2)}`;
}

/** Whole days from `from` to `to`, counted on the calendar. */
export function daysBetween(from: CalendarDate, to: CalendarDate): number {
  const serial = (d: CalendarDate) => Date.UTC(d.year, d.month - 1, d.day) / 86_400_000;
  return serial(to) - serial(from);
}

export function dateLabel(stored: unknown, now: Date, locale: string, words: DateWords): string {
  const text = stored === null || stored === undefined ? '' : String(stored);
  const date = parseCalendarDate(text);
  if (!date) return text;
  const today = localCalendarDate(now);
  const days = daysBetween(today, date);
  if (days === 0) return words.today;
  if (days === 1) return words.tomorrow;
  if (days === -1) return words.yesterday;
  const shown = new Date(2000, 0, 1, 12);
  shown.setFullYear(date.year, date.month - 1, date.day);
  const format = new Intl.DateTimeFormat(locale, {
    month: 'short',
    day: 'numeric',
    ...(date.year === today.year ? {} : { year: 'numeric' }),
  });
  return words.prefix + format.format(shown);
}
