import { describe, expect, it } from 'vitest';
import {
  acceptInput,
  creditLimitSuggestions,
  creditSummary,
  nextProgress,
  rateLimitSuggestions,
  shownChoice,
  toolLabel,
  turnFailureText,
  TOO_LARGE_MESSAGE,
} from './panelRules';
import frCommon from '../../i18n/locales/fr/common.json';
import { englishCommon } from '../testing/englishCommon';
import { TOOL_TABLE } from '../tools/toolTable';

describe('chat panel rules', () => {
  const french = (key: string) => {
    const text = key.split('.').reduce<unknown>((node, part) => (node as Record<string, unknown>)?.[part], frCommon);
    return typeof text === 'string' ? text : key;
  };
  it.each([
    ['create_page', 'Creating page', 'Création de la page'],
    ['batch_add_database_rows', 'Adding rows', 'Ajout de lignes'],
    ['get_chart_help', 'Chart reference', 'Référence des graphiques'],
    ['some_new_tool', 'some new tool', 'some new tool'],
    ['__proto__', '  proto  ', '  proto  '],
    ['constructor', 'constructor', 'constructor'],
    ['toString', 'toString', 'toString'],
    ['hasOwnProperty', 'hasOwnProperty', 'hasOwnProperty'],
  ])('labels %s in English and French', (name, english, inFrench) => {
    expect(toolLabel(name, englishCommon)).toBe(english);
    expect(toolLabel(name, french)).toBe(inFrench);
  });

  it('has a label in both catalogues for every tool of the table', () => {
    for (const tool of TOOL_TABLE) {
      expect(toolLabel(tool.name, englishCommon)).not.toMatch(/^ai\./);
      expect(toolLabel(tool.name, french)).not.toMatch(/^ai\./);
    }
  });

  it('updates the running entry of a tool in place and keeps the last four', () => {
    let list = nextProgress([], { toolName: 'a', status: 'running' }, 1);
    list = nextProgress(list, { toolName: 'a', status: 'done' }, 2);
    expect(list).toEqual([{ id: 1, name: 'a', status: 'done' }]);
    for (const [i, name] of ['b', 'c', 'd', 'e'].entries())
      list = nextProgress(list, { toolName: name, status: 'running' }, 3 + i);
    expect(list.map((e) => e.name)).toEqual(['b', 'c', 'd', 'e']);
  });

  it.each([
    ['message_too_large: 9 MB', TOO_LARGE_MESSAGE],
    ['the request exceeds the maximum size', TOO_LARGE_MESSAGE],
    ['HTTP 500', '❌ Error: HTTP 500'],
  ])('words a failed turn %s', (error, text) => expect(turnFailureText(error)).toBe(text));

  it('offers credit-limit switches only from providers with a key', () => {
    expect(creditLimitSuggestions({})).toEqual([]);
    expect(creditLimitSuggestions({ deepseek: 'sk' }).map((s) => s.model.id)).toEqual(['deepseek-v4-flash']);
    expect(creditLimitSuggestions({ google: 'k', deepseek: 'sk' })).toHaveLength(3);
  });

  it('suggests other models of the provider after a rate limit', () => {
    expect(rateLimitSuggestions('google', 'gemini-3.1-flash-lite', 'gemini-3.1-flash-lite').map((m) => m.id)).toEqual([
      'gemini-3-flash-preview',
      'gemini-2.5-flash',
    ]);
    expect(rateLimitSuggestions('deepseek', 'deepseek-v4-flash', 'deepseek-v4-flash')).toEqual([]);
  });

  it('shows the model under a keyed provider', () => {
    expect(shownChoice('google', 'gemini-2.5-flash', { google: 'k' })).toEqual({
      provider: 'google',
      model: 'gemini-2.5-flash',
    });
    expect(shownChoice('google', 'deepseek-v4-flash', { deepseek: 'sk' })).toEqual({
      provider: 'deepseek',
      model: 'deepseek-v4-flash',
    });
  });

  it.each([
    [10, 100, { remaining: 90, share: 10, level: 'low' }],
    [60, 100, { remaining: 40, share: 60, level: 'medium' }],
    [120, 100, { remaining: 0, share: 100, level: 'high' }],
    [0, 0, { remaining: 0, share: 0, level: 'low' }],
  ])('sums up %s of %s credits', (used, limit, summary) => expect(creditSummary(used, limit)).toEqual(summary));

  it('refuses input beyond 16,000 characters', () => {
    expect(acceptInput('x'.repeat(16_000))).toBe(true);
    expect(acceptInput('x'.repeat(16_001))).toBe(false);
  });
});
