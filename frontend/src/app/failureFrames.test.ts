import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { QueryClient } from '@tanstack/react-query';
import { createQueryClient } from './queryClient';

// The engine turns an error's frames into text, and lets go of them, when it first calls this hook.
type PrepareStackTrace = (error: Error, frames: unknown[]) => unknown;
const engineError = Error as ErrorConstructor & { prepareStackTrace?: PrepareStackTrace };

describe('failures kept by the query client', () => {
  const formatted = new Set<unknown>();
  const original = engineError.prepareStackTrace;
  let client: QueryClient;

  beforeEach(() => {
    formatted.clear();
    engineError.prepareStackTrace = (error, frames) => {
      formatted.add(error);
      return original ? original(error, frames) : String(error);
    };
    client = createQueryClient();
  });
  afterEach(() => {
    engineError.prepareStackTrace = original;
    client.clear();
  });

  it.each([
    ['a read that fails for good', { retry: false }],
    ['a read that fails, is retried and fails again', { retry: 1, retryDelay: 0 }],
  ])('%s keeps its failures without their frames', async (_name, retrying) => {
    const failures: Error[] = [];
    const read = () => {
      const failure = new TypeError('Failed to fetch');
      failures.push(failure);
      return Promise.reject(failure);
    };
    await expect(client.fetchQuery({ queryKey: ['failing'], queryFn: read, ...retrying })).rejects.toThrow();
    expect(failures.length).toBeGreaterThan(0);
    for (const failure of failures) expect(formatted.has(failure)).toBe(true);
    expect(client.getQueryState(['failing'])?.error).toBe(failures.at(-1));
  });

  it('a read that fails once and then succeeds left no frames in its failure reason', async () => {
    let first: Error | null = null;
    const read = () => {
      if (first) return Promise.resolve('done');
      first = new TypeError('Failed to fetch');
      return Promise.reject(first);
    };
    await expect(client.fetchQuery({ queryKey: ['flaky'], queryFn: read, retry: 1, retryDelay: 0 })).resolves.toBe(
      'done',
    );
    expect(formatted.has(first)).toBe(true);
  });

  it('a change that fails keeps its failure without its frames', async () => {
    const failure = new Error('refused');
    const mutation = client.getMutationCache().build(client, { mutationFn: () => Promise.reject(failure) });
    await expect(mutation.execute(undefined)).rejects.toBe(failure);
    expect(formatted.has(failure)).toBe(true);
  });
});
