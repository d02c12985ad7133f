// The assistant's engine is loaded on first use (dynamic import), never with the application's
// start-up bundle: no static import chain from the entry point may reach it.
import { describe, expect, it } from 'vitest';

const sources = import.meta.glob<string>(['/src/**/*.{ts,tsx}', '!/src/**/*.test.{ts,tsx}'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

const ENGINE = [
  '/src/assistant/turns.ts',
  '/src/assistant/providers/index.ts',
  '/src/assistant/tools/executeTool.ts',
  '/src/assistant/contentFormat.ts',
  '/src/assistant/documentCheck.ts',
];

// Static imports and re-exports with a value (`import type` and `export type` load nothing).
const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\b)(?:[^'";]*?\sfrom\s+)?['"](\.{1,2}\/[^'"]+)['"]/gm;

function resolve(from: string, spec: string): string | null {
  const parts = from.split('/').slice(0, -1);
  for (const piece of spec.split('/')) {
    if (piece === '..') parts.pop();
    else if (piece !== '.') parts.push(piece);
  }
  const base = parts.join('/');
  return (
    [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`].find(
      (candidate) => candidate in sources,
    ) ?? null
  );
}

function staticallyReached(entry: string): Map<string, string> {
  const via = new Map<string, string>([[entry, '']]);
  const queue = [entry];
  while (queue.length > 0) {
    const file = queue.shift()!;
    for (const match of sources[file]!.matchAll(STATIC_IMPORT)) {
      const target = resolve(file, match[1]!);
      if (target && !via.has(target)) {
        via.set(target, file);
        queue.push(target);
      }
    }
  }
  return via;
}

function chain(via: Map<string, string>, file: string): string[] {
  const path = [file];
  for (let at = via.get(file); at; at = via.get(at)) path.unshift(at);
  return path;
}

describe('start-up bundle', () => {
  it('finds the entry point, what it loads, and the engine modules', () => {
    expect(Object.keys(sources)).toEqual(expect.arrayContaining(['/src/main.tsx', ...ENGINE]));
    expect(chain(staticallyReached('/src/main.tsx'), '/src/api/client.ts')[0]).toBe('/src/main.tsx');
  });

  it.each(ENGINE)('does not reach %s through static imports', (engine) => {
    const via = staticallyReached('/src/main.tsx');
    expect(via.has(engine) ? chain(via, engine) : []).toEqual([]);
  });
});
