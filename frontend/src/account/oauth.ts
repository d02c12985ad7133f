// Redirects to the sign-in providers and the check of their return.
// The state value is made fresh for each redirect and kept until the provider answers; a return
// whose state differs never reaches the service.
export type OAuthProvider = 'google' | 'github';

export const OAUTH_STATE_KEY = 'qv_oauth_state';

/** Authorisation endpoints are build settings; development builds use the service's stand-in page. */
export function authorizeEndpoint(
  provider: OAuthProvider,
  env: Record<string, string | undefined>,
  apiUrl: string,
): string {
  const configured = provider === 'google' ? env.VITE_GOOGLE_AUTHORIZE_URL : env.VITE_GITHUB_AUTHORIZE_URL;
  if (configured) return configured;
  return `${apiUrl.replace(/\/+$/, '')}/api/v1/auth/oauth/authorize?provider=${provider}`;
}

export function callbackUri(origin: string, provider: OAuthProvider): string {
  return `${origin}/auth/callback/${provider}`;
}

export function buildAuthorizeUrl(
  endpoint: string,
  provider: OAuthProvider,
  clientId: string,
  origin: string,
  state: string,
): string {
  // A relative endpoint (service on the app's own origin) resolves against the window's origin.
  const url = new URL(endpoint, origin);
  const p = url.searchParams;
  p.set('client_id', clientId);
  p.set('redirect_uri', callbackUri(origin, provider));
  if (provider === 'google') {
    p.set('response_type', 'code');
    p.set('scope', 'openid email profile');
    p.set('access_type', 'online');
  } else {
    p.set('scope', 'read:user user:email');
  }
  p.set('state', state);
  return url.toString();
}

export function newOAuthState(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export type CallbackDecision =
  { kind: 'redirect'; to: string } | { kind: 'exchange'; provider: OAuthProvider; code: string };

/** What the return page does, before any request. Pure. */
export function decideCallback(pathname: string, query: URLSearchParams, keptState: string | null): CallbackDecision {
  const provider = pathname.replace(/\/+$/, '').split('/').pop() ?? '';
  const code = query.get('code');
  if (query.get('error') !== null || !code) return { kind: 'redirect', to: '/login?error=oauth_denied' };
  const state = query.get('state');
  if (!state || !keptState || state !== keptState) return { kind: 'redirect', to: '/login?error=oauth_failed' };
  if (provider !== 'google' && provider !== 'github') return { kind: 'redirect', to: '/login?error=unknown_provider' };
  return { kind: 'exchange', provider, code };
}

export function keepState(state: string): void {
  try {
    localStorage.setItem(OAUTH_STATE_KEY, state);
  } catch {
    // Without storage the return fails the state check, which is the safe outcome.
  }
}

/** Reads and removes the kept state: one value serves one attempt. */
export function takeState(): string | null {
  try {
    const value = localStorage.getItem(OAUTH_STATE_KEY);
    localStorage.removeItem(OAUTH_STATE_KEY);
    return value;
  } catch {
    return null;
  }
}
