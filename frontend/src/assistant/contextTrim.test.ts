import { describe, expect, it } from 'vitest';
import { TRIM_NOTICE, estimateContextSize, groupExchanges, trimContext } from './contextTrim';
import type { ProviderMessage } from './types';

const user = (content: string): ProviderMessage => ({ role: 'user', content });
const round = (result: string, name = 'get_page_content'): ProviderMessage[] => [
  { role: 'assistant', content: '', functionCalls: [{ name, args: {} }] },
  { role: 'user', content: '', functionResponses: [{ name, result }] },
];
const resultsOf = (history: ProviderMessage[]) =>
  history.flatMap((m) => m.functionResponses ?? []).map((r) => r.result);

describe('context trimming', () => {
  it('groups a call message with the message after it', () => {
    const history = [
      user('a'),
      ...round('r'),
      user('b'),
      { role: 'assistant', content: '', functionCalls: [{ name: 'x', args: {} }] } as ProviderMessage,
    ];
    expect(groupExchanges(history).map((e) => e.length)).toEqual([1, 2, 1, 1]);
  });

  it('measures content, calls, results and raw parts', () => {
    const call: ProviderMessage = {
      role: 'assistant',
      content: 'ab',
      functionCalls: [{ name: 'x', args: {} }],
      rawProviderParts: [{}],
    };
    expect(
      estimateContextSize('sys', [
        call,
        { role: 'user', content: '', functionResponses: [{ name: 'x', result: 'four' }] },
      ]),
    ).toBe(3 + 2 + JSON.stringify(call.functionCalls).length + 4 + JSON.stringify([{}]).length);
  });

  it.each<[string, number, boolean]>([
    ['15,001 characters', 15_001, true],
    ['exactly 15,000 characters', 15_000, false],
  ])('cuts an old result of %s: %s', (_name, length, cut) => {
    const big = 'x'.repeat(length);
    const out = trimContext('', [...round(big), user('q'), user('r')]);
    const expected = cut ? `[Trimmed for context space, original was ${length} chars] ${'x'.repeat(200)}…` : big;
    expect(resultsOf(out)).toEqual([expected]);
  });

  it('never shortens the last two exchanges', () => {
    const big = 'y'.repeat(50_000);
    const out = trimContext('', [user('q'), ...round(big), ...round(big)]);
    expect(resultsOf(out)).toEqual([big, big]);
  });

  it('keeps three exchanges however long', () => {
    const huge = 'z'.repeat(200_000);
    const history = [user(huge), user(huge), user(huge)];
    expect(trimContext('', history)).toEqual(history);
  });

  it('keeps the first exchange, the notice and the last two when four or more are over budget', () => {
    const history = [user('first'), user('x'.repeat(121_000)), ...round('r1'), ...round('r2')];
    expect(trimContext('', history)).toEqual([user('first'), user(TRIM_NOTICE), ...round('r1'), ...round('r2')]);
    expect(trimContext('', history.slice(0, 1).concat(user('small'), ...round('r1'), ...round('r2')))).toHaveLength(6);
  });

  it('counts the system prompt in the budget', () => {
    const history = [user('a'), user('b'), user('c'), user('d')];
    expect(trimContext('s'.repeat(120_001), history)).toEqual([user('a'), user(TRIM_NOTICE), user('c'), user('d')]);
  });
});
