// Checks of the new password before anything is sent, in the order the page reports them.
export const MIN_PASSWORD_LENGTH = 8;

export type ResetCheck = 'errorNoToken' | 'errorTooShort' | 'errorMismatch' | null;

export function checkNewPassword(token: string | null, password: string, confirmation: string): ResetCheck {
  if (!token) return 'errorNoToken';
  if (password.length < MIN_PASSWORD_LENGTH) return 'errorTooShort';
  if (password !== confirmation) return 'errorMismatch';
  return null;
}
