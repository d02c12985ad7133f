// Public surface of the service client. Screens call `apiClient`; the token helpers serve the
// sign-in flow (authStore.bootstrap) and `onSignInRequired` tells the shell the sign-in ended.
export * from './types';
export { ApiError, isServiceUnavailable, messageOf, statusOf } from './errors';
export {
  ACCESS_TOKEN_KEY,
  REFRESH_TOKEN_KEY,
  TOKEN_EXPIRES_AT_KEY,
  clearTokens,
  getRefreshToken,
  getToken,
  isTokenExpired,
  saveTokens,
} from './tokens';
export { onSignInRequired } from './session';
export { ServerApiClient, rowsQuery, type RefreshOutcome, type RequestOptions } from './serverApiClient';
export { COMPRESSION_PRESETS, IMAGE_COMPRESSION_KEY, getCompressionPreset, type CompressionPreset } from './imageCompression';
export { apiClient } from './client';
