import { beforeEach, describe, expect, it } from 'vitest';
import {
  capturePromoCode,
  clearPromoCode,
  getStoredPromoCode,
  parsePromoCode,
  PROMO_CODE_LIFETIME_MS,
} from './promoCode';

const DAY = 24 * 60 * 60 * 1000;

describe('promotion codes', () => {
  beforeEach(() => localStorage.clear());

  it('reads the code by precedence, trimmed, and ignores invalid ones', () => {
    const cases: Array<[string, string | null]> = [
      ['?promocode=%20SPRING24%20', 'SPRING24'],
      ['?promo=b&promo_code=a&promocode=c', 'c'],
      ['?promocode=&promo=late', 'late'],
      ['?promo_code=under_score-ok', 'under_score-ok'],
      [`?promocode=${'a'.repeat(64)}`, 'a'.repeat(64)],
      [`?promocode=${'a'.repeat(65)}`, null],
      ['?promocode=has.dot', null],
      ['?promocode=%20%20', null],
      ['?other=1', null],
      ['', null],
    ];
    for (const [search, expected] of cases) expect(parsePromoCode(search), search).toBe(expected);
  });

  it('stores a captured code with its time and nothing for an invalid one', () => {
    expect(capturePromoCode(`?promocode=${'x'.repeat(65)}`, 1000)).toBeNull();
    expect(localStorage.length).toBe(0);
    expect(capturePromoCode('?promo=%20GIFT%20', 1234)).toBe('GIFT');
    expect(localStorage.getItem('qv_promo_code')).toBe('GIFT');
    expect(localStorage.getItem('qv_promo_code_captured_at')).toBe('1234');
  });

  it('keeps a code for 30 days after capture', () => {
    const now = 100 * DAY;
    capturePromoCode('?promocode=OLD', now - 31 * DAY);
    expect(getStoredPromoCode(now)).toBeNull();
    expect(localStorage.getItem('qv_promo_code')).toBeNull();
    expect(localStorage.getItem('qv_promo_code_captured_at')).toBeNull();

    capturePromoCode('?promocode=FRESH', now - 29 * DAY);
    expect(getStoredPromoCode(now)).toBe('FRESH');
    expect(getStoredPromoCode(now - 29 * DAY + PROMO_CODE_LIFETIME_MS)).toBe('FRESH');

    localStorage.setItem('qv_promo_code', 'FOREVER');
    localStorage.removeItem('qv_promo_code_captured_at');
    expect(getStoredPromoCode(now + 1000 * DAY)).toBe('FOREVER');
    clearPromoCode();
    expect(getStoredPromoCode(now)).toBeNull();
  });
});
