import { describe, expect, it } from 'vitest';
import { ownEntry } from './ownEntry';

describe('ownEntry', () => {
  const table: Readonly<Record<string, string>> = { bold: 'B', toString: 'own' };

  it.each([
    ['bold', 'B'],
    ['toString', 'own'],
    ['__proto__', undefined],
    ['constructor', undefined],
    ['hasOwnProperty', undefined],
    ['valueOf', undefined],
    [42, undefined],
    [null, undefined],
  ])('%j gives %j', (name, expected) => expect(ownEntry(table, name)).toBe(expected));
});
