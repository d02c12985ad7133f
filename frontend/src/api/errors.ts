// Errors of service calls. A reply with a status carries it, so callers can tell the service's
// verdict (most 4xx) from a service that cannot be used right now.

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
    this.name = 'ApiError';
  }
}

/**
 * A reply that did not come from our service in a usable form (a body that is not JSON, such as a
 * captive portal's page), or a refusal of an access token we could not refresh because the
 * service was out of reach. Either way the service cannot be used now; it is no verdict.
 */
export class ServiceUnusableError extends ApiError {
  constructor(status: number, message: string) {
    super(status, message);
    this.name = 'ServiceUnusableError';
  }
}

/** A call names a record created offline whose create has not reached the service yet. */
export class PendingRecordError extends Error {
  constructor(readonly localId: string) {
    super(`record ${localId} is not on the service yet`);
    this.name = 'PendingRecordError';
  }
}

/** A change asked for after its session ended: the next user of the device must not inherit it. */
export class SignedOutError extends Error {
  constructor() {
    super('signed out: the change is not kept on this device');
    this.name = 'SignedOutError';
  }
}

export function statusOf(error: unknown): number | undefined {
  return error instanceof ApiError ? error.status : undefined;
}

/** Statuses that say "try again later" rather than "no". */
export function isRetryableStatus(status: number): boolean {
  return status === 408 || status === 429 || status >= 500;
}

/**
 * True when the service could not be used: no network, a failed connection, a time-out, or a
 * retryable status. A 4xx verdict or a failure of our own (an image that cannot be decoded) is not.
 */
export function isServiceUnavailable(error: unknown): boolean {
  if (error instanceof ServiceUnusableError || error instanceof PendingRecordError) return true;
  if (error instanceof ApiError) return isRetryableStatus(error.status);
  // fetch rejects with a TypeError when the connection fails, and with an AbortError or
  // TimeoutError when it is cut short.
  if (error instanceof TypeError) return true;
  if (typeof error === 'object' && error !== null && 'name' in error) {
    const name = (error as { name: unknown }).name;
    return name === 'AbortError' || name === 'TimeoutError' || name === 'NetworkError';
  }
  return false;
}

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return String(error);
}
