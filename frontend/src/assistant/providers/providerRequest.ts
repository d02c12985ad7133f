// One request to a provider's own API with the user's key, under the reply limit. Every adapter
// reports a failed reply the same way: a 429 as a `RateLimitError` with the provider's retry hint,
// anything else, and an error member in a 2xx body, as "<name> API error: <message>".
import { RateLimitError } from '../rateLimit';
import { withinReplyLimit } from './replyLimit';
import { errorBody } from './settings';

export interface ProviderEndpoint {
  /** The provider's name in its error messages. */
  name: string;
  /** The seconds to wait that a rate-limited reply's error names, when it names them. */
  retrySeconds(error: { message?: string; details?: unknown }, message: string): number | null;
}

/** Posts `body` as JSON and answers the parsed reply body. */
export async function postToProvider<T extends object>(
  endpoint: ProviderEndpoint,
  url: string,
  headers: Record<string, string>,
  body: unknown,
  model: string,
): Promise<T> {
  const data = await withinReplyLimit(async (signal) => {
    const response = await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...headers },
      body: JSON.stringify(body),
      signal,
    });
    if (!response.ok) {
      const error = await errorBody(response);
      const message = error.message ?? `HTTP ${response.status}`;
      if (response.status === 429) throw new RateLimitError(message, model, endpoint.retrySeconds(error, message));
      throw new Error(`${endpoint.name} API error: ${message}`);
    }
    return (await response.json()) as T & { error?: { message?: unknown } };
  });
  if (data.error) throw new Error(`${endpoint.name} API error: ${String(data.error.message ?? '')}`);
  return data;
}
