import { describe, expect, it, vi } from 'vitest';
import { ApiError, type RefreshOutcome, type User } from '../api';
import { CommandError } from '../native/bridge';
import { resolveSession, type SessionDeps } from './session';

const user: User = { id: 'u1', email: 'a@b.c', name: 'A', is_admin: false };

function deps(over: Partial<SessionDeps> & { outcome?: RefreshOutcome }) {
  const clearTokens = vi.fn();
  const d: SessionDeps = {
    hasStoredTokens: () => true,
    isTokenExpired: () => false,
    refreshSession: async () => over.outcome ?? 'refreshed',
    me: async () => user,
    clearTokens,
    ...over,
  };
  return { d, clearTokens };
}

describe('start-up sign-in', () => {
  it('decides the user and whether the stored tokens go', async () => {
    const cases: Array<{
      name: string;
      over: Partial<SessionDeps> & { outcome?: RefreshOutcome };
      user: User | null;
      cleared: boolean;
    }> = [
      { name: 'valid token', over: {}, user, cleared: false },
      { name: 'nothing stored', over: { hasStoredTokens: () => false }, user: null, cleared: true },
      { name: 'expired, refreshed', over: { isTokenExpired: () => true }, user, cleared: false },
      {
        name: 'expired, refresh refused',
        over: { isTokenExpired: () => true, outcome: 'refused' },
        user: null,
        cleared: true,
      },
      {
        name: 'expired, offline, cached user',
        over: { isTokenExpired: () => true, outcome: 'unreachable' },
        user,
        cleared: false,
      },
      {
        name: 'expired, offline, no cached user',
        over: {
          isTokenExpired: () => true,
          outcome: 'unreachable',
          me: () => Promise.reject(new CommandError('get_cached_user', 'Query returned no rows')),
        },
        user: null,
        cleared: false,
      },
      {
        name: 'service down',
        over: { me: () => Promise.reject(new TypeError('Failed to fetch')) },
        user: null,
        cleared: false,
      },
      {
        name: 'service refuses the token',
        over: { me: () => Promise.reject(new ApiError(401, 'Unauthorized')) },
        user: null,
        cleared: true,
      },
    ];
    for (const c of cases) {
      const { d, clearTokens } = deps(c.over);
      expect(await resolveSession(d), c.name).toEqual(c.user);
      expect(clearTokens.mock.calls.length > 0, c.name).toBe(c.cleared);
    }
  });
});
