// Where to go after signing in. Only a path this application's router owns is followed, so a link
// to the sign-in page cannot send the user on to another site ("//host", "/\host", "https://...").
export const DEFAULT_TARGET = '/app';

export function resolveNextTarget(next: string | null | undefined): string {
  if (!next) return DEFAULT_TARGET;
  if (!next.startsWith('/') || next.startsWith('//')) return DEFAULT_TARGET;
  // Browsers read a backslash as a slash, and control characters are dropped before parsing.
  if (next.includes('\\') || /[\u0000-\u001f\u007f]/.test(next)) return DEFAULT_TARGET;
  return next;
}

/** The sign-in or registration address that comes back to `path` afterwards. */
export function withNext(route: '/login' | '/register', path: string): string {
  return `${route}?next=${encodeURIComponent(path)}`;
}
