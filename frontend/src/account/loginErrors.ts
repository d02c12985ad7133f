// The first message of the sign-in page, chosen by the address's `error` parameter.
export type LoginErrorKey = 'oauth.denied' | 'oauth.failed' | 'oauth.unknownProvider';

const BY_CODE: Record<string, LoginErrorKey> = {
  oauth_denied: 'oauth.denied',
  oauth_failed: 'oauth.failed',
  unknown_provider: 'oauth.unknownProvider',
};

export function loginErrorKey(code: string | null): LoginErrorKey | null {
  if (code === null) return null;
  return Object.prototype.hasOwnProperty.call(BY_CODE, code) ? BY_CODE[code] : null;
}
