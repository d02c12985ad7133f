// Addresses on the public site. Invitation and legal links use the site's base, never the
// window's own origin (which is the app scheme inside the desktop shell).
import { SITE_URL } from '../config';

export function siteBase(raw: string = SITE_URL): string {
  return raw.replace(/\/+$/, '');
}

export const termsUrl = (base: string = siteBase()) => `${base}/terms`;
export const privacyUrl = (base: string = siteBase()) => `${base}/privacy`;
export const invitationUrl = (token: string, base: string = siteBase()) =>
  `${base}/invitation/${encodeURIComponent(token)}`;
export const promoSignUpUrl = (code: string, base: string = siteBase()) =>
  `${base}/register?promocode=${encodeURIComponent(code)}`;
