// Sign-in tokens in the web view's local storage. Every call reads them afresh, so a sign-in or
// sign-out anywhere is seen by the next call everywhere.
import type { AuthResponse } from './types';

export const ACCESS_TOKEN_KEY = 'qv_access_token';
export const REFRESH_TOKEN_KEY = 'qv_refresh_token';
export const TOKEN_EXPIRES_AT_KEY = 'qv_token_expires_at';

/** The access token counts as expired this long before its stored expiry. */
export const EXPIRY_MARGIN_MS = 30_000;

export function getToken(): string | null {
  return localStorage.getItem(ACCESS_TOKEN_KEY);
}

export function getRefreshToken(): string | null {
  return localStorage.getItem(REFRESH_TOKEN_KEY);
}

export function saveTokens(reply: Pick<AuthResponse, 'access_token' | 'refresh_token' | 'expires_in'>): void {
  localStorage.setItem(ACCESS_TOKEN_KEY, reply.access_token);
  localStorage.setItem(REFRESH_TOKEN_KEY, reply.refresh_token);
  localStorage.setItem(TOKEN_EXPIRES_AT_KEY, String(Date.now() + reply.expires_in * 1000));
}

// Counts the sessions that ended in this window, so that work begun in one can tell it outlived it.
let endedSessions = 0;

/** Changes whenever a session ends (its tokens are cleared). */
export function sessionGeneration(): number {
  return endedSessions;
}

/** Whether tokens of a session are stored (they may have expired). */
export function hasSession(): boolean {
  return getToken() !== null || getRefreshToken() !== null;
}

export function clearTokens(): void {
  endedSessions += 1;
  localStorage.removeItem(ACCESS_TOKEN_KEY);
  localStorage.removeItem(REFRESH_TOKEN_KEY);
  localStorage.removeItem(TOKEN_EXPIRES_AT_KEY);
}

export function isTokenExpired(now: number = Date.now()): boolean {
  const stored = localStorage.getItem(TOKEN_EXPIRES_AT_KEY);
  if (stored === null) return true;
  const expiresAt = Number(stored);
  if (!Number.isFinite(expiresAt)) return true;
  return now > expiresAt - EXPIRY_MARGIN_MS;
}
