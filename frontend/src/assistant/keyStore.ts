// The user's provider keys, held by the native layer in the system's keyring. Nothing here keeps
// a key anywhere else; a failure comes back as a message to show, never as a silent fallback.
import { invoke, isDesktop } from '../native/bridge';
import type { KeyProviderId } from './aiCatalogue';

export type KeyResult<T> = { ok: true; value: T } | { ok: false; error: string };

export interface KeyStore {
  get(provider: KeyProviderId): Promise<KeyResult<string | null>>;
  set(provider: KeyProviderId, secret: string): Promise<KeyResult<null>>;
  delete(provider: KeyProviderId): Promise<KeyResult<null>>;
}

export const NO_KEYRING_MESSAGE =
  'API keys can only be kept in the desktop app, which stores them in the system keyring.';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function call<T>(name: string, args: Record<string, unknown>): Promise<KeyResult<T>> {
  if (!isDesktop()) return { ok: false, error: NO_KEYRING_MESSAGE };
  try {
    return { ok: true, value: await invoke<T>(name, args) };
  } catch (error) {
    return { ok: false, error: messageOf(error) };
  }
}

export const nativeKeyStore: KeyStore = {
  async get(provider) {
    const answer = await call<unknown>('secrets.get', { provider });
    if (!answer.ok) return answer;
    return { ok: true, value: typeof answer.value === 'string' && answer.value !== '' ? answer.value : null };
  },
  set: (provider, secret) => call<null>('secrets.set', { provider, secret }),
  delete: (provider) => call<null>('secrets.delete', { provider }),
};
