// The time limit on one provider request. A provider that takes the request and never answers
// would otherwise keep the turn, and the panel with it, busy until the page is reloaded.
// Script thread only.
import { providerSettings } from './settings';

export class ProviderTimeoutError extends Error {
  override readonly name = 'ProviderTimeoutError';

  constructor(
    /** The limit that ran out, in whole seconds. */
    readonly seconds: number,
  ) {
    super(`The AI provider did not answer within ${seconds} s.`);
  }
}

/**
 * Runs one request with an abort signal; when the limit runs out first the request is aborted
 * and the call fails with `ProviderTimeoutError`, whatever the request does afterwards.
 */
export async function withinReplyLimit<T>(request: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const limit = providerSettings().replyTimeoutMs;
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => {
      const error = new ProviderTimeoutError(Math.ceil(limit / 1000));
      reject(error);
      abort.abort(error);
    }, limit);
  });
  try {
    return await Promise.race([request(abort.signal), expired]);
  } finally {
    clearTimeout(timer);
  }
}
