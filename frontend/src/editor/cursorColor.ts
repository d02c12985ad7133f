// Collaborator colours: a fixed palette picked by a hash of the user id, and a check of colours
// that arrive from other clients before they reach a style.
export const CURSOR_PALETTE = [
  '#f87171',
  '#fb923c',
  '#fbbf24',
  '#a3e635',
  '#34d399',
  '#38bdf8',
  '#818cf8',
  '#e879f9',
] as const;

export function cursorColor(userId: string | null | undefined): string {
  if (!userId) return CURSOR_PALETTE[0];
  let h = 0;
  for (let i = 0; i < userId.length; i++) {
    // The shift wraps at 32 bits, the sum does not.
    h = userId.charCodeAt(i) + ((h | 0) << 5) - h;
  }
  return CURSOR_PALETTE[Math.abs(h) % CURSOR_PALETTE.length];
}

const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTIONAL = /^(?:rgb|rgba|hsl|hsla)\(\s*[0-9.]+%?(?:\s*[,\s/]\s*[0-9.]+%?){2,3}\s*\)$/i;

/** A colour from outside, or the fallback when it is not a plain colour value. */
export function safeColor(value: unknown, fallback = '#888'): string {
  if (typeof value !== 'string') return fallback;
  const v = value.trim();
  return HEX.test(v) || FUNCTIONAL.test(v) ? v : fallback;
}
