// Public surface of the service client. Screens call `apiClient`.
//
// For the shell's sign-in flow:
// - `onSignInRequired(fn)`: fires once when the service refuses a refresh (the tokens are already
//   cleared); authStore sets `user` to null so the guard shows the sign-in page.
// - `apiClient.refreshSession()` answers 'refreshed' | 'refused' | 'unreachable' | 'no-token'.
//   Bootstrap should clear the tokens only on 'refused' / 'no-token': starting offline with an
//   expired access token ('unreachable') keeps the refresh token and goes on to `me`, which the
//   offline layer answers from the cached user. `tryRefresh()` is the same call as a boolean.
export * from './types';
export {
  ApiError,
  PendingRecordError,
  ServiceUnusableError,
  isServiceUnavailable,
  messageOf,
  statusOf,
} from './errors';
export {
  ACCESS_TOKEN_KEY,
  REFRESH_TOKEN_KEY,
  TOKEN_EXPIRES_AT_KEY,
  clearTokens,
  getRefreshToken,
  getToken,
  hasSession,
  isTokenExpired,
  saveTokens,
} from './tokens';
export { onSignInRequired } from './session';
export {
  ServerApiClient,
  rowsQuery,
  type RefreshOutcome,
  type RequestMapper,
  type RequestOptions,
  type ServiceRequest,
} from './serverApiClient';
export {
  COMPRESSION_PRESETS,
  IMAGE_COMPRESSION_KEY,
  getCompressionPreset,
  type CompressionPreset,
} from './imageCompression';
export { apiClient } from './client';
