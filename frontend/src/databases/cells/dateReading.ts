// Reading a text as a date: ISO 8601 calendar dates and date-times, in the extended (2024-03-05,
// 10:00:00) and the basic (20240305, 100000) forms, each field checked against the calendar, so a
// day that the calendar does not have is not a date (the platform's own parser rolls 30 February
// over to 1 March). Every database rule that reads a date goes through here, the service's row
// query included. Pure functions without imports: the development service builds this file as it
// stands.

export interface DateReading {
  /** The instant: a date alone is midnight UTC, a date-time without offset is local time. */
  ms: number;
  /** True for a date without a time of day. */
  dateOnly: boolean;
  /** The calendar date as written, YYYY-MM-DD. */
  day: string;
}

const DATE = /^(\d{4})-?(\d{2})-?(\d{2})/;
// After the date: a "T" or a space, then HH, HH:MM, HH:MM:SS or HHMM, HHMMSS, a fraction of a
// second after a point or a comma, and an optional zone: Z, or a sign with HH, HH:MM or HHMM.
const TIME = /^[T ](\d{2})(?:(:?)(\d{2})(?:\2(\d{2})(?:[.,](\d+))?)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$/;

function daysInMonth(year: number, month: number): number {
  if (month === 2) return year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** The offset of a zone in minutes east of UTC; null when out of range. */
function zoneMinutes(zone: string): number | null {
  if (zone === 'Z') return 0;
  const sign = zone[0] === '-' ? -1 : 1;
  const digits = zone.slice(1).replace(':', '');
  const hours = Number(digits.slice(0, 2));
  const minutes = digits.length > 2 ? Number(digits.slice(2)) : 0;
  if (hours > 23 || minutes > 59) return null;
  return sign * (hours * 60 + minutes);
}

/** The date that a text names (white space around it ignored), or null when it names none. */
export function readDate(text: string): DateReading | null {
  const trimmed = text.trim();
  const date = DATE.exec(trimmed);
  if (!date) return null;
  // The two separators agree: 2024-0305 is neither form.
  const dateText = date[0];
  if (dateText.length !== 8 && dateText.length !== 10) return null;
  const year = Number(date[1]);
  const month = Number(date[2]);
  const dayOfMonth = Number(date[3]);
  if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month)) return null;
  const day = `${date[1]}-${date[2]}-${date[3]}`;
  const rest = trimmed.slice(dateText.length);

  if (rest === '') {
    const at = new Date(0);
    at.setUTCFullYear(year, month - 1, dayOfMonth);
    return { ms: at.getTime(), dateOnly: true, day };
  }

  const time = TIME.exec(rest);
  if (!time) return null;
  const hours = Number(time[1]);
  const minutes = time[3] === undefined ? 0 : Number(time[3]);
  const seconds = time[4] === undefined ? 0 : Number(time[4]);
  // Milliseconds, the digits beyond them cut off as the platform does.
  const millis = time[5] === undefined ? 0 : Number(time[5].slice(0, 3).padEnd(3, '0'));
  if (hours > 23 || minutes > 59 || seconds > 59) return null;

  const at = new Date(0);
  if (time[6] === undefined) {
    at.setFullYear(year, month - 1, dayOfMonth);
    at.setHours(hours, minutes, seconds, millis);
    return { ms: at.getTime(), dateOnly: false, day };
  }
  const offset = zoneMinutes(time[6]);
  if (offset === null) return null;
  at.setUTCFullYear(year, month - 1, dayOfMonth);
  at.setUTCHours(hours, minutes - offset, seconds, millis);
  return { ms: at.getTime(), dateOnly: false, day };
}

/** The instant of a text as an ISO 8601 UTC timestamp (YYYY-MM-DDTHH:MM:SS.sssZ), or null. */
export function dateTimestamp(text: string): string | null {
  const reading = readDate(text);
  return reading === null ? null : new Date(reading.ms).toISOString();
}
