import { beforeAll, describe, expect, it } from 'vitest';
import i18n from 'i18next';
import { changeLanguage, setupI18n } from '../i18n';
import { modelDescription } from './modelDescription';

describe('model descriptions', () => {
  beforeAll(() => setupI18n());

  it.each([
    ['en', 'gemini-2.5-flash', 'table text', 'Previous-gen balanced model, 500 req/day'],
    ['fr', 'gemini-2.5-flash', 'table text', 'Modèle équilibré de génération précédente, 500 requêtes/jour'],
    ['fr', 'no-such.model', 'table text', 'table text'],
  ])('in %s, %s gives its catalogue text or the table text', async (language, id, description, shown) => {
    await changeLanguage(language as 'en' | 'fr');
    expect(modelDescription(i18n.getFixedT(null, 'settings'), { id, description })).toBe(shown);
  });
});
