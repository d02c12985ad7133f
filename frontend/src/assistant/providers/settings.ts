// Where the adapters send their requests. The hosts are build settings; tests point them elsewhere.
import { DEEPSEEK_API_URL, GEMINI_API_URL } from '../../config';
import { assistantApi, type AssistantApi } from '../assistantApi';

/** How long a provider has to answer one request before the turn gives up on it. */
export const PROVIDER_REPLY_TIMEOUT_MS = 120_000;

export interface ProviderSettings {
  geminiApiUrl: string;
  deepseekApiUrl: string;
  replyTimeoutMs: number;
  /** The service client of the built-in mode; the application's shared client when absent. */
  serviceClient?: Pick<AssistantApi, 'aiChat'>;
}

let settings: ProviderSettings = {
  geminiApiUrl: GEMINI_API_URL,
  deepseekApiUrl: DEEPSEEK_API_URL,
  replyTimeoutMs: PROVIDER_REPLY_TIMEOUT_MS,
};

export function configureProviders(changes: Partial<ProviderSettings>): void {
  settings = { ...settings, ...changes };
}

export function providerSettings(): Readonly<ProviderSettings> {
  return settings;
}

export async function serviceClient(): Promise<Pick<AssistantApi, 'aiChat'>> {
  return settings.serviceClient ?? assistantApi();
}

/** The parsed body of a failed reply, or an empty object when it is not JSON. */
export async function errorBody(response: Response): Promise<{ message?: string; details?: unknown }> {
  try {
    const body = (await response.json()) as { error?: { message?: unknown; details?: unknown } } | null;
    const error = body?.error;
    return { message: typeof error?.message === 'string' ? error.message : undefined, details: error?.details };
  } catch {
    return {};
  }
}
