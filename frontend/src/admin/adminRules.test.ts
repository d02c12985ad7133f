import { describe, expect, it } from 'vitest';
import {
  formatBytes,
  formatCost,
  hourlyBars,
  parseLimits,
  promoPayload,
  promoStatus,
  usageBar,
  EMPTY_PROMO_FORM,
  type PromoCodeRecord,
} from './adminRules';

describe('administration formats', () => {
  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [1536, '1.5 KB'],
    [1024, '1 KB'],
    [1.5 * 1024 ** 2, '1.5 MB'],
    [1234567890, '1.15 GB'],
    [3 * 1024 ** 4, '3 TB'],
    [5 * 1024 ** 5, '5120 TB'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    [0, '$0.00'],
    [420, '$0.00042'],
    [4200, '$0.0042'],
    [999, '$0.00100'],
    [10_000, '$0.010'],
    [1_250_000, '$1.250'],
  ])('%d micro-dollars → %s', (micros, text) => {
    expect(formatCost(micros)).toBe(text);
  });

  it.each([
    [5, 0, 'day', 0, 'indigo'],
    [96, 100, 'day', 96, 'red'],
    [95, 100, 'week', 95, 'amber'],
    [81, 100, 'day', 81, 'amber'],
    [80, 100, 'day', 80, 'indigo'],
    [80, 100, 'week', 80, 'purple'],
    [300, 100, 'week', 100, 'red'],
  ] as const)('%d of %d a %s → %d%% %s', (used, limit, period, percent, colour) => {
    expect(usageBar(used, limit, period)).toEqual({ percent, colour });
  });

  it('scales the hourly chart to the largest hour and labels every sixth bar', () => {
    const hourly = Array.from({ length: 13 }, (_, i) => ({
      hour: `2026-01-01T${String(i).padStart(2, '0')}:00:00Z`,
      credits: i === 3 ? 10 : i === 4 ? 5 : 0,
      requests: 1,
    }));
    const bars = hourlyBars(hourly);
    expect(bars.map((b) => b.height).slice(2, 6)).toEqual([2, 40, 20, 2]);
    expect(bars.filter((b) => b.labelled).map((b) => hourly.indexOf(b.entry))).toEqual([0, 6, 12]);
    expect(hourlyBars([{ hour: 'h', credits: 0.5, requests: 1 }])[0].height).toBe(20);
  });

  it.each([
    ['10', '50', { daily_credits: 10, weekly_credits: 50 }],
    ['0', '0', { daily_credits: 0, weekly_credits: 0 }],
    ['10', '', null],
    ['-1', '5', null],
    ['abc', '5', null],
    ['1.5', '5', null],
  ])('limits %j / %j → %o', (daily, weekly, parsed) => {
    expect(parseLimits(daily, weekly)).toEqual(parsed);
  });
});

describe('promotion codes', () => {
  it.each([
    [{ code: ' ', sponsor_name: 'Acme' }, 'validationRequired'],
    [{ code: 'X', sponsor_name: '' }, 'validationRequired'],
    [{ code: 'X', sponsor_name: 'A', daily_limit_credits: '-1' }, 'validationNumbers'],
    [{ code: 'X', sponsor_name: 'A', duration_days: '0' }, 'validationNumbers'],
  ])('refuses %o with %s', (fields, problem) => {
    expect(promoPayload({ ...EMPTY_PROMO_FORM, ...fields })).toEqual({ ok: false, problem });
  });

  it('trims, fills defaults, reads unreadable numbers as 0 and dates as midnight UTC', () => {
    expect(
      promoPayload({
        ...EMPTY_PROMO_FORM,
        code: ' SPRING ',
        sponsor_name: ' Acme ',
        weekly_limit_credits: 'x',
        expires_at: '2027-03-01',
      }),
    ).toEqual({
      ok: true,
      value: {
        code: 'SPRING',
        sponsor_name: 'Acme',
        daily_limit_credits: 100,
        weekly_limit_credits: 0,
        duration_days: 30,
        max_redemptions: null,
        expires_at: '2027-03-01T00:00:00.000Z',
        active: true,
      },
    });
  });

  const code = (fields: Partial<PromoCodeRecord>): PromoCodeRecord => ({
    id: '1',
    code: 'C',
    sponsor_name: 'S',
    daily_limit_credits: 1,
    weekly_limit_credits: 1,
    duration_days: 1,
    max_redemptions: null,
    redemption_count: 0,
    expires_at: null,
    active: true,
    ...fields,
  });
  const now = Date.parse('2026-06-01T00:00:00Z');
  it.each([
    [{}, { live: true, disabled: false, expired: false, exhausted: false }],
    [{ active: false }, { live: false, disabled: true, expired: false, exhausted: false }],
    [{ expires_at: '2026-05-31T00:00:00Z' }, { live: false, disabled: false, expired: true, exhausted: false }],
    [
      { max_redemptions: 2, redemption_count: 2 },
      { live: false, disabled: false, expired: false, exhausted: true },
    ],
    [
      { max_redemptions: 2, redemption_count: 1 },
      { live: true, disabled: false, expired: false, exhausted: false },
    ],
  ])('status of %o', (fields, status) => {
    expect(promoStatus(code(fields), now)).toEqual(status);
  });
});
