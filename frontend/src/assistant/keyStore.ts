// The users' provider keys, held by the native layer in the system's keyring under the user who
// stored them. Nothing here keeps a key anywhere else; a failure comes back as a message to show,
// never as a silent fallback.
import { invoke, isDesktop } from '../native/bridge';
import { PROVIDER_IDS, type KeyProviderId } from './aiCatalogue';

export type KeyResult<T> = { ok: true; value: T } | { ok: false; error: string };

/**
 * `user` is the signed-in user's id, or null while nobody is signed in: then nothing is read or
 * stored, and `delete` removes the keys that belong to nobody (kept before keys had owners).
 */
export interface KeyStore {
  get(user: string | null, provider: KeyProviderId): Promise<KeyResult<string | null>>;
  set(user: string | null, provider: KeyProviderId, secret: string): Promise<KeyResult<null>>;
  delete(user: string | null, provider: KeyProviderId): Promise<KeyResult<null>>;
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
  async get(user, provider) {
    const answer = await call<unknown>('secrets.get', { provider, user });
    if (!answer.ok) return answer;
    return { ok: true, value: typeof answer.value === 'string' && answer.value !== '' ? answer.value : null };
  },
  set: (user, provider, secret) => call<null>('secrets.set', { provider, user, secret }),
  delete: (user, provider) => call<null>('secrets.delete', { provider, user }),
};

/**
 * Run when the program starts with nobody signed in: keys kept before keys had owners are removed,
 * so that they never reach whoever signs in next. Outside the desktop app there is nothing to do.
 */
export async function forgetUnownedKeys(store: KeyStore = nativeKeyStore): Promise<void> {
  if (store === nativeKeyStore && !isDesktop()) return;
  for (const provider of PROVIDER_IDS) {
    const outcome = await store.delete(null, provider);
    if (!outcome.ok) console.warn(`The keyring kept an old ${provider} key: ${outcome.error}`);
  }
}
