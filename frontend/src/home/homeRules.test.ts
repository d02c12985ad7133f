import { describe, expect, it } from 'vitest';
import type { Page } from '../api';
import { recentPages, rootPages, shortDate } from './homeRules';

const page = (id: string, parent_id: string | null, updated_at: string): Page =>
  ({ id, parent_id, updated_at, title: id, icon: '', page_type: 'document' }) as Page;

describe('workspace home lists', () => {
  // 30 pages in three levels; updated times spread so that deep pages are among the latest.
  const pages: Page[] = [];
  for (let i = 0; i < 10; i++) {
    pages.push(page(`r${i}`, null, `2026-01-${String(i + 1).padStart(2, '0')}T00:00:00Z`));
    pages.push(page(`c${i}`, `r${i}`, `2026-02-${String(i + 1).padStart(2, '0')}T00:00:00Z`));
    pages.push(page(`g${i}`, `c${i}`, `2026-03-${String(10 - i).padStart(2, '0')}T00:00:00Z`));
  }

  it('takes the four latest pages of any depth, newest first', () => {
    expect(recentPages(pages).map((p) => p.id)).toEqual(['g0', 'g1', 'g2', 'g3']);
  });

  it('lists only root pages, in list order', () => {
    expect(rootPages(pages).map((p) => p.id)).toEqual(['r0', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6', 'r7', 'r8', 'r9']);
  });

  it('keeps fewer than four when there are fewer', () => {
    expect(recentPages(pages.slice(0, 2)).map((p) => p.id)).toEqual(['c0', 'r0']);
  });

  it.each([
    ['en', '2026-03-04T12:00:00Z', 'Mar 4'],
    ['fr', '2026-03-04T12:00:00Z', '4 mars'],
    ['en', 'not a date', ''],
  ])('short date in %s of %s', (language, iso, text) => {
    expect(shortDate(iso, language)).toBe(text);
  });
});
