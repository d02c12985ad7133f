import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { followWindowFocus } from './windowFocus';

describe('window focus', () => {
  const clients: QueryClient[] = [];
  afterEach(() => clients.splice(0).forEach((c) => c.unmount()));

  it('a focus event of the window reads stale and "always" queries again, and nothing else does', async () => {
    followWindowFocus();
    const qc = new QueryClient({ defaultOptions: { queries: { staleTime: 60_000, retry: false } } });
    clients.push(qc);
    qc.mount();
    const fetchPages = vi.fn().mockResolvedValue(['a']);
    const fetchPrefs = vi.fn().mockResolvedValue({});
    const pages = new QueryObserver(qc, { queryKey: ['pages'], queryFn: fetchPages, refetchOnWindowFocus: 'always' });
    const prefs = new QueryObserver(qc, { queryKey: ['prefs'], queryFn: fetchPrefs });
    const stop = [pages.subscribe(() => {}), prefs.subscribe(() => {})];
    await vi.waitFor(() => expect(fetchPages).toHaveBeenCalledTimes(1));

    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(fetchPages).toHaveBeenCalledTimes(2));
    expect(fetchPrefs).toHaveBeenCalledTimes(1);
    stop.forEach((s) => s());
  });
});
