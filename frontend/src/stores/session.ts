// The start-up sign-in decision, kept apart from the store so it can be tested without a service.
// Only the service's refusal ends a sign-in: without network the stored tokens stay, so that the
// next start (or the replay of queued changes) can still use them.
import { isServiceUnavailable, type RefreshOutcome, type User } from '../api';
import { CommandError } from '../native/bridge';

export interface SessionDeps {
  hasStoredTokens(): boolean;
  isTokenExpired(): boolean;
  refreshSession(): Promise<RefreshOutcome>;
  /** Through the offline layer: a cached user answers without network. */
  me(): Promise<User>;
  clearTokens(): void;
}

export async function resolveSession(deps: SessionDeps): Promise<User | null> {
  if (!deps.hasStoredTokens()) {
    deps.clearTokens();
    return null;
  }
  if (deps.isTokenExpired()) {
    const outcome = await deps.refreshSession();
    if (outcome === 'refused' || outcome === 'no-token') {
      deps.clearTokens();
      return null;
    }
    // 'unreachable': keep the tokens and let the local copy of the user answer.
  }
  try {
    return await deps.me();
  } catch (error) {
    if (!isOfflineFailure(error)) deps.clearTokens();
    return null;
  }
}

/** The service could not be asked (no network, down), or the local copy has no user. */
function isOfflineFailure(error: unknown): boolean {
  if (isServiceUnavailable(error)) return true;
  // The local store answered in the service's place and holds no user either.
  if (error instanceof CommandError) return true;
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}
