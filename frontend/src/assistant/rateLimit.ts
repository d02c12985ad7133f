// The failure that tells the chat panel to show a rate-limit or credit-limit notice, and the
// readings of the providers' retry hints.

export class RateLimitError extends Error {
  override readonly name = 'RateLimitError';

  constructor(
    message: string,
    readonly model: string,
    /** Whole seconds, or null when the provider gave no hint. */
    readonly retryAfterSeconds: number | null,
  ) {
    super(message);
  }
}

const RETRY_INFO_TYPE = 'type.googleapis.com/google.rpc.RetryInfo';

/** Gemini: the last RetryInfo delay's leading digits, else "retry in <n>s" of the message, rounded up. */
export function geminiRetrySeconds(details: unknown, message: string): number | null {
  let seconds: number | null = null;
  if (Array.isArray(details)) {
    for (const detail of details) {
      if (typeof detail !== 'object' || detail === null) continue;
      const entry = detail as Record<string, unknown>;
      if (entry['@type'] !== RETRY_INFO_TYPE || typeof entry.retryDelay !== 'string') continue;
      const digits = /^\d+/.exec(entry.retryDelay);
      if (digits) seconds = Number(digits[0]);
    }
  }
  if (seconds !== null) return seconds;
  const hint = /retry in (\d+(?:\.\d+)?)s/i.exec(message);
  return hint ? Math.ceil(Number(hint[1])) : null;
}

/** DeepSeek: "retry after <n> s" or "retry in <n>s" in the message, rounded up. */
export function deepseekRetrySeconds(message: string): number | null {
  const hint = /retry (?:after|in) (\d+(?:\.\d+)?) *s/i.exec(message);
  return hint ? Math.ceil(Number(hint[1])) : null;
}

/** The built-in service's credit and provider limits as rate limits; other failures unchanged. */
export function builtinFailure(error: unknown, model: string): unknown {
  const message = error instanceof Error ? error.message : '';
  if (message.includes('daily_limit_exceeded') || message.includes('weekly_limit_exceeded'))
    return new RateLimitError(message, model, null);
  if (message.includes('provider_rate_limited')) return new RateLimitError('Provider rate limit exceeded', model, 60);
  return error;
}
