// Promotion codes taken from sign-up links, kept for 30 days.
import { STORAGE_KEYS } from './storageKeys';

export const PROMO_CODE_PARAMS = ['promocode', 'promo_code', 'promo'] as const;
export const PROMO_CODE_LIFETIME_MS = 2_592_000_000;
const VALID_CODE = /^[A-Za-z0-9_-]{1,64}$/;

/** The code of a query string by the parameters' precedence, or null. Pure. */
export function parsePromoCode(search: string): string | null {
  let params: URLSearchParams;
  try {
    params = new URLSearchParams(search);
  } catch {
    return null;
  }
  const raw = PROMO_CODE_PARAMS.map((name) => params.get(name)).find((value) => value !== null && value !== '');
  if (raw === undefined || raw === null) return null;
  const code = raw.trim();
  return VALID_CODE.test(code) ? code : null;
}

/** Takes a code from the address and stores it with the capture time. */
export function capturePromoCode(search: string = window.location.search, now: number = Date.now()): string | null {
  const code = parsePromoCode(search);
  if (code === null) return null;
  try {
    localStorage.setItem(STORAGE_KEYS.promoCode, code);
    localStorage.setItem(STORAGE_KEYS.promoCodeCapturedAt, String(now));
  } catch {
    // Storage full or disabled: the code still serves this visit.
  }
  return code;
}

export function getStoredPromoCode(now: number = Date.now()): string | null {
  const code = safeGet(STORAGE_KEYS.promoCode);
  if (code === null) return null;
  const capturedAt = Number(safeGet(STORAGE_KEYS.promoCodeCapturedAt) ?? 0);
  if (capturedAt && now - capturedAt > PROMO_CODE_LIFETIME_MS) {
    clearPromoCode();
    return null;
  }
  return code;
}

export function clearPromoCode(): void {
  try {
    localStorage.removeItem(STORAGE_KEYS.promoCode);
    localStorage.removeItem(STORAGE_KEYS.promoCodeCapturedAt);
  } catch {
    // Nothing stored that could be removed.
  }
}

function safeGet(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
