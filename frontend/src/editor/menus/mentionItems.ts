// What the "@" menu lists for a query: relative dates, then pages, then workspace members.

export interface MentionPage {
  id: string;
  title: string | null;
  icon?: string | null;
}

export interface MentionMember {
  user_id: string;
  name: string;
}

export type MentionItem =
  | { type: 'date'; id: string; title: string; icon: string; date: string }
  | { type: 'page'; id: string; title: string; icon: string | null }
  | { type: 'user'; id: string; title: string };

const LIST_LIMIT = 5;

/** A local calendar date as YYYY-MM-DD. */
export function isoDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const addDays = (d: Date, n: number) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);

/** Days from today to the next given weekday (0 Sunday .. 6 Saturday), strictly later: 1 to 7. */
export function daysUntilNext(today: number, weekday: number): number {
  return ((weekday - today + 6) % 7) + 1;
}

export function dateItems(now: Date): MentionItem[] {
  const row = (id: string, title: string, days: number): MentionItem => ({
    type: 'date',
    id,
    title,
    icon: '📅',
    date: isoDate(addDays(now, days)),
  });
  return [
    row('today', 'Today', 0),
    row('tomorrow', 'Tomorrow', 1),
    row('yesterday', 'Yesterday', -1),
    row('nextmon', 'Next Monday', daysUntilNext(now.getDay(), 1)),
    row('nextfri', 'Next Friday', daysUntilNext(now.getDay(), 5)),
  ];
}

export function mentionItems(
  query: string,
  pages: readonly MentionPage[],
  members: readonly MentionMember[],
  now: Date,
): MentionItem[] {
  const q = query.toLowerCase();
  const dates = dateItems(now).filter((d) => d.title.toLowerCase().includes(q));
  const pageItems: MentionItem[] = pages
    .filter((p) => (p.title ?? '').toLowerCase().includes(q))
    .slice(0, LIST_LIMIT)
    .map((p) => ({ type: 'page', id: p.id, title: p.title || 'Untitled', icon: p.icon ?? null }));
  const memberItems: MentionItem[] = members
    .filter((m) => (m.name ?? '').toLowerCase().includes(q))
    .slice(0, LIST_LIMIT)
    .map((m) => ({ type: 'user', id: m.user_id, title: m.name }));
  return [...dates, ...pageItems, ...memberItems];
}
