import { beforeAll, describe, expect, it } from 'vitest';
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
