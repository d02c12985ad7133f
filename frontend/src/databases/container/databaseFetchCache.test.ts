import { describe, expect, it, vi } from 'vitest';
import { ApiError, type Database } from '../../api';
import { MISSING_MS, REUSE_MS, createDatabaseFetchCache, isDatabaseMissing } from './databaseFetchCache';

const db = (id: string) => ({ id, title: id, properties: [], views: [] }) as unknown as Database;

function setup(answers: Array<Database | Error>) {
  let clock = 0;
  const load = vi.fn(async (id: string) => {
    const next = answers.shift() ?? db(id);
    if (next instanceof Error) throw next;
    return next;
  });
  const cache = createDatabaseFetchCache(load, () => clock);
  return { cache, load, advance: (ms: number) => (clock += ms) };
}

describe('database fetch cache', () => {
  it('shares one request between concurrent and recent callers, and refetches after 30 s', async () => {
    const { cache, load, advance } = setup([]);
    const [a, b] = await Promise.all([cache.fetch('d1'), cache.fetch('d1')]);
    expect(a).toBe(b);
    advance(REUSE_MS - 1);
    await cache.fetch('d1');
    expect(load).toHaveBeenCalledTimes(1);
    advance(REUSE_MS);
    await cache.fetch('d1');
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('keeps public-link fetches apart from signed-in ones', async () => {
    const { cache, load } = setup([]);
    await cache.fetch('d1');
    await cache.fetch('d1', 'tok');
    expect(load.mock.calls).toEqual([
      ['d1', null],
      ['d1', 'tok'],
    ]);
  });

  it('remembers a 404 as missing for 60 s without asking again', async () => {
    const { cache, load, advance } = setup([new ApiError(404, 'Not found')]);
    await expect(cache.fetch('gone')).rejects.toThrow('Not found');
    await Promise.resolve();
    const cached = cache.fetch('gone');
    await expect(cached).rejects.toThrow('Database gone not found (cached)');
    expect(isDatabaseMissing(await cached.catch((e: unknown) => e))).toBe(true);
    expect(load).toHaveBeenCalledTimes(1);
    advance(MISSING_MS);
    await expect(cache.fetch('gone')).resolves.toMatchObject({ id: 'gone' });
  });

  it.each([
    ['a service error', new ApiError(500, 'Internal')],
    ['a failed connection', new TypeError('Failed to fetch')],
    ['a refusal', new ApiError(403, 'Forbidden')],
  ])('does not take %s for a deleted database, and retries at once', async (_name, error) => {
    const { cache, load } = setup([error]);
    const failure = await cache.fetch('d1').catch((e: unknown) => e);
    expect(isDatabaseMissing(failure)).toBe(false);
    await Promise.resolve();
    await expect(cache.fetch('d1')).resolves.toMatchObject({ id: 'd1' });
    expect(load).toHaveBeenCalledTimes(2);
  });
});
