import { describe, expect, it } from 'vitest';
import { NAMESPACES, english, flattenKeys } from './resources';
import { french } from './french';

const resources = { en: english, fr: french };

describe('message catalogue', () => {
  it('has the same key set in English and French for every namespace', () => {
    for (const ns of NAMESPACES) {
      expect(flattenKeys(resources.fr[ns]).sort(), ns).toEqual(flattenKeys(resources.en[ns]).sort());
    }
  });

  it('has no empty texts and keeps placeholders and rich-text tags in both languages', () => {
    const marks = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}|<\/?(\w+)>/g)].map((m) => m[0]).sort();
    for (const ns of NAMESPACES) {
      for (const key of flattenKeys(resources.en[ns])) {
        const en = lookup(resources.en[ns], key);
        const fr = lookup(resources.fr[ns], key);
        expect(en.trim(), `${ns}:${key}`).not.toBe('');
        expect(fr.trim(), `${ns}:${key}`).not.toBe('');
        expect(marks(fr), `${ns}:${key}`).toEqual(marks(en));
      }
    }
  });

  it('pairs every plural _one key with an _other key', () => {
    for (const ns of NAMESPACES) {
      const keys = new Set(flattenKeys(resources.en[ns]));
      for (const key of keys) {
        if (key.endsWith('_one')) expect(keys.has(key.replace(/_one$/, '_other')), `${ns}:${key}`).toBe(true);
      }
    }
  });
});

function lookup(tree: (typeof resources)['en']['common'], path: string): string {
  // Model ids such as gemini-3.1-flash-lite hold dots of their own, so walk by longest match.
  let node: unknown = tree;
  let rest = path;
  while (typeof node === 'object' && node !== null) {
    const obj = node as Record<string, unknown>;
    const key = Object.keys(obj).find((k) => rest === k || rest.startsWith(`${k}.`));
    if (key === undefined) throw new Error(`missing ${path}`);
    node = obj[key];
    rest = rest.slice(key.length + 1);
  }
  return node as string;
}
