import { describe, expect, it, vi } from 'vitest';
import { ContentWrites } from './contentWrites';

function memory(raw: string | null = null) {
  const items = new Map<string, string>(raw === null ? [] : [['k', raw]]);
  return {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

describe('ContentWrites', () => {
  it.each([
    ['nothing stored', null, []],
    ['not JSON', '{', []],
    ['an array', '[1]', []],
    ['entries of the wrong shape', '{"p":{"queued":1,"stored":"s"},"q":null,"r":"x"}', []],
    [
      'a sound entry beside a broken one',
      '{"p":{"queued":"a","stored":"b"},"q":{}}',
      [['p', { queued: 'a', stored: 'b' }]],
    ],
  ])('reads %s', (_name, raw, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect([...new ContentWrites(memory(raw), 'k').load()]).toEqual(expected);
  });

  it('keeps only the pages that queued entries still name', () => {
    const writes = new ContentWrites(memory(), 'k');
    writes.save(
      new Map([
        ['p', { queued: 'a', stored: 'b' }],
        ['q', { queued: 'c', stored: 'd' }],
      ]),
      new Set(['q', 'r']),
    );
    expect([...writes.load()]).toEqual([['q', { queued: 'c', stored: 'd' }]]);
  });
});
