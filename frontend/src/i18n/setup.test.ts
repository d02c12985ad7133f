import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import i18n, { changeLanguage, currentLanguage, setupI18n } from './index';

describe('message set-up', () => {
  beforeAll(() => {
    localStorage.setItem('qv_language', 'de');
    setupI18n();
  });

  it('treats a stored language other than en or fr as English and stores en', () => {
    expect(currentLanguage()).toBe('en');
    expect(i18n.t('common:retry')).toBe('Retry');
    expect(localStorage.getItem('qv_language')).toBe('en');
  });

  it('chooses plural forms by language and keeps placeholders unescaped', async () => {
    await changeLanguage('en');
    expect([0, 1, 2].map((count) => i18n.t('search:resultCount', { count }))).toEqual([
      '0 results',
      '1 result',
      '2 results',
    ]);
    expect(i18n.t('search:noResults', { query: '<b>&' })).toBe('No pages found for "<b>&"');
    await changeLanguage('fr');
    expect([0, 1, 2].map((count) => i18n.t('search:resultCount', { count }))).toEqual([
      '0 résultat',
      '1 résultat',
      '2 résultats',
    ]);
    expect(localStorage.getItem('qv_language')).toBe('fr');
    expect(document.documentElement.lang).toBe('fr');
    expect(i18n.t('common:missing.key')).toBe('missing.key');
  });
});

describe('language of a new window', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    localStorage.clear();
  });

  // A fresh module set each time: the catalogue is set up once per window.
  it.each([
    ['a stored choice', 'fr', ['en-US'], 'fr', 'Réessayer'],
    ['a stored choice over the web view', 'en', ['fr-FR'], 'en', 'Retry'],
    ['the first supported web view language', null, ['de-DE', 'fr-CA', 'en'], 'fr', 'Réessayer'],
    ['English when none is supported', null, ['de-DE'], 'en', 'Retry'],
  ])('follows %s', async (_, stored, languages, expected, retry) => {
    vi.resetModules();
    if (stored) localStorage.setItem('qv_language', stored);
    vi.stubGlobal('navigator', { ...navigator, languages, language: languages[0] });
    const fresh = await import('./index');
    await fresh.setupI18n();
    expect(fresh.currentLanguage()).toBe(expected);
    expect(fresh.default.t('common:retry')).toBe(retry);
    expect(localStorage.getItem('qv_language')).toBe(expected);
  });
});
