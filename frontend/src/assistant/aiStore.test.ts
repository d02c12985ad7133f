import { beforeEach, describe, expect, it } from 'vitest';
import type { KeyProviderId } from './aiCatalogue';
import { keysLoaded, keyWritesSettled, resetAiStoreForTests, useAiStore } from './aiStore';
import { forgetUnownedKeys, type KeyResult, type KeyStore } from './keyStore';

// As strict as the native key store: keys live under their user; nobody signed in reads and
// stores nothing, and a removal for nobody takes the keys that belong to nobody (user '').
function fakeKeyring(initial: Record<string, string> = {}, refuse: string | null = null) {
  const keys = new Map(Object.entries(initial));
  const calls: string[] = [];
  const slot = (user: string | null, provider: KeyProviderId) => `${user ?? ''}/${provider}`;
  let holdReads: Promise<void> | null = null;
  const store: KeyStore = {
    async get(user, provider): Promise<KeyResult<string | null>> {
      calls.push(`get ${user} ${provider}`);
      if (holdReads) await holdReads;
      if (user === null) return { ok: true, value: null };
      return { ok: true, value: keys.get(slot(user, provider)) ?? null };
    },
    async set(user, provider, secret): Promise<KeyResult<null>> {
      calls.push(`set ${user} ${provider} ${secret}`);
      if (refuse) return { ok: false, error: refuse };
      if (user === null) return { ok: false, error: 'Nobody is signed in: the key was not stored' };
      keys.set(slot(user, provider), secret);
      return { ok: true, value: null };
    },
    async delete(user, provider): Promise<KeyResult<null>> {
      calls.push(`delete ${user} ${provider}`);
      keys.delete(slot(user, provider));
      return { ok: true, value: null };
    },
  };
  const hold = () => {
    let release = () => {};
    holdReads = new Promise<void>((resolve) => (release = resolve));
    return () => {
      holdReads = null;
      release();
    };
  };
  return { store, keys, calls, hold };
}

const stored = () => localStorage.getItem('qv-ai') ?? '';

beforeEach(() => {
  localStorage.clear();
  resetAiStoreForTests(fakeKeyring().store);
});

describe('aiStore keys', () => {
  it('sends a typed key to the keyring only, never to local storage', async () => {
    const ring = fakeKeyring();
    resetAiStoreForTests(ring.store);
    useAiStore.getState().bindUser('u1');
    useAiStore.getState().setEnabled(true);
    for (const key of ['A', 'AI', 'AIza-secret']) useAiStore.getState().setApiKey(key);
    await keyWritesSettled();
    expect(ring.keys.get('u1/google')).toBe('AIza-secret');
    expect(useAiStore.getState().apiKey).toBe('AIza-secret');
    expect(stored()).not.toContain('AIza');
    expect(stored()).toContain('"enabled":true');
    // Keys typed while a write runs collapse into one later write.
    expect(ring.calls.filter((c) => c.startsWith('set'))).toEqual(['set u1 google A', 'set u1 google AIza-secret']);
  });

  it('shows the keyring refusal and keeps no copy elsewhere', async () => {
    const ring = fakeKeyring({}, 'no Secret Service is running');
    resetAiStoreForTests(ring.store);
    useAiStore.getState().bindUser('u1');
    useAiStore.getState().setApiKeyForProvider('deepseek', 'sk-x');
    await keyWritesSettled();
    expect(useAiStore.getState().keyError).toBe('no Secret Service is running');
    expect(stored()).not.toContain('sk-x');
  });

  it('an emptied key is deleted from the keyring', async () => {
    const ring = fakeKeyring({ 'u1/google': 'AIza1' });
    resetAiStoreForTests(ring.store);
    useAiStore.getState().bindUser('u1');
    await keysLoaded();
    expect(useAiStore.getState().apiKey).toBe('AIza1');
    useAiStore.getState().setApiKey('');
    await keyWritesSettled();
    expect(ring.keys.has('u1/google')).toBe(false);
  });

  it('moves the key of an old record into the keyring, then out of qv-ai', async () => {
    localStorage.setItem(
      'qv-ai',
      JSON.stringify({ state: { apiKey: 'sk-old', provider: 'deepseek', enabled: true }, version: 0 }),
    );
    const ring = fakeKeyring();
    resetAiStoreForTests(ring.store);
    expect(stored()).toContain('sk-old');
    useAiStore.getState().bindUser('u1');
    await keysLoaded();
    expect(ring.keys.get('u1/deepseek')).toBe('sk-old');
    expect(useAiStore.getState().apiKeys).toEqual({ deepseek: 'sk-old' });
    expect(useAiStore.getState().apiKey).toBe('sk-old');
    expect(stored()).not.toContain('sk-old');
    expect(useAiStore.getState().enabled).toBe(true);
  });

  it.each<[string, KeyStore, string | null]>([
    ['refuses to take it', fakeKeyring({}, 'locked').store, 'locked'],
    [
      'is not there at all',
      {
        get: async () => ({ ok: false, error: 'No Secret Service is running' }),
        set: async () => ({ ok: false, error: 'No Secret Service is running' }),
        delete: async () => ({ ok: false, error: 'No Secret Service is running' }),
      },
      null,
    ],
  ])('keeps the old key for this run only when the keyring %s, never writing it back', async (_name, ring, error) => {
    localStorage.setItem(
      'qv-ai',
      JSON.stringify({ state: { apiKeys: { google: 'AIza-old' }, enabled: true }, version: 0 }),
    );
    resetAiStoreForTests(ring);
    useAiStore.getState().bindUser('u1');
    await keysLoaded();
    expect(useAiStore.getState().keyError).toBe(error);
    expect(useAiStore.getState().apiKey).toBe('AIza-old');
    expect(stored()).not.toContain('AIza-old');
    useAiStore.getState().setModel('gemini-2.5-flash');
    expect(stored()).toContain('"model":"gemini-2.5-flash"');
    expect(stored()).not.toContain('AIza-old');
  });
});

describe('aiStore keys of several users', () => {
  it('shows a user only their own keys, and gives them back after signing in again', async () => {
    const ring = fakeKeyring();
    resetAiStoreForTests(ring.store);
    const s = useAiStore.getState();
    s.bindUser('alice');
    await keysLoaded();
    s.setApiKeyForProvider('google', 'AIza-alice');
    await keyWritesSettled();

    s.bindUser(null);
    expect(useAiStore.getState()).toMatchObject({ apiKeys: {}, apiKey: '' });
    s.bindUser('bob');
    expect(useAiStore.getState().apiKey).toBe('');
    await keysLoaded();
    expect(useAiStore.getState()).toMatchObject({ apiKeys: {}, apiKey: '' });

    // Signing out keeps the keys in the keyring, under their user.
    s.bindUser(null);
    s.bindUser('alice');
    await keysLoaded();
    expect(useAiStore.getState().apiKeys).toEqual({ google: 'AIza-alice' });
    expect([...ring.keys.keys()]).toEqual(['alice/google']);
  });

  it('stores a key typed just before signing out for the user who typed it', async () => {
    const ring = fakeKeyring();
    resetAiStoreForTests(ring.store);
    const s = useAiStore.getState();
    s.bindUser('alice');
    s.setApiKeyForProvider('deepseek', 'sk-alice');
    s.bindUser(null);
    s.bindUser('bob');
    await keyWritesSettled();
    await keysLoaded();
    expect(ring.keys.get('alice/deepseek')).toBe('sk-alice');
    expect(ring.keys.has('bob/deepseek')).toBe(false);
    expect(useAiStore.getState().apiKeys).toEqual({});
  });

  it('drops a keyring answer that arrives after another user signed in', async () => {
    const ring = fakeKeyring({ 'alice/google': 'AIza-alice' });
    resetAiStoreForTests(ring.store);
    const release = ring.hold();
    useAiStore.getState().bindUser('alice');
    const aliceRead = keysLoaded();
    useAiStore.getState().bindUser(null);
    useAiStore.getState().bindUser('bob');
    release();
    await aliceRead;
    await keysLoaded();
    expect(useAiStore.getState()).toMatchObject({ userId: 'bob', apiKeys: {}, apiKey: '' });
  });

  it('removes the keys of nobody for every provider when asked', async () => {
    const ring = fakeKeyring({ '/google': 'AIza-old', 'alice/google': 'AIza-alice' });
    await forgetUnownedKeys(ring.store);
    expect(ring.calls).toEqual(['delete null google', 'delete null deepseek']);
    expect([...ring.keys.keys()]).toEqual(['alice/google']);
  });
});

describe('aiStore conversations', () => {
  it('titles a conversation after its first user message only', () => {
    const s = useAiStore.getState();
    s.bindUser('u1');
    const id = s.createConversation('w1');
    const long = 'a'.repeat(61);
    s.addMessage(id, { id: 'm1', role: 'assistant', content: 'hello', createdAt: '' });
    s.addMessage(id, { id: 'm2', role: 'user', content: long, createdAt: '' });
    s.addMessage(id, { id: 'm3', role: 'user', content: 'later', createdAt: '' });
    expect(useAiStore.getState().conversations[0]!.title).toBe(`${'a'.repeat(60)}…`);
  });

  it('keeps the 21st conversation until restart, then only the newest 20', () => {
    const s = useAiStore.getState();
    s.bindUser('u1');
    const ids = Array.from({ length: 21 }, () => s.createConversation('w1'));
    expect(useAiStore.getState().conversations).toHaveLength(21);
    resetAiStoreForTests();
    useAiStore.getState().bindUser('u1');
    const after = useAiStore.getState().conversations.map((c) => c.id);
    expect(after).toEqual(ids.slice(1).reverse());
  });

  it('shows each signed-in user their own conversations', () => {
    const s = useAiStore.getState();
    s.bindUser('u1');
    s.createConversation('w1');
    s.bindUser('u2');
    expect(useAiStore.getState().conversations).toEqual([]);
    s.createConversation('w1');
    resetAiStoreForTests();
    useAiStore.getState().bindUser('u1');
    expect(useAiStore.getState().conversations).toHaveLength(1);
  });

  it('clears the conversations it is given and the active one among them', () => {
    const s = useAiStore.getState();
    s.bindUser('u1');
    const other = s.createConversation('w2');
    const shown = s.createConversation('w1');
    s.clearAllConversations([shown]);
    expect(useAiStore.getState().conversations.map((c) => c.id)).toEqual([other]);
    expect(useAiStore.getState().activeConversationId).toBeNull();
  });

  it('forgets the active conversation deleted and keeps others', () => {
    const s = useAiStore.getState();
    s.bindUser('u1');
    const a = s.createConversation('w1');
    const b = s.createConversation('w1');
    s.deleteConversation(a);
    expect(useAiStore.getState().activeConversationId).toBe(b);
    s.deleteConversation(b);
    expect(useAiStore.getState().activeConversationId).toBeNull();
  });
});

describe('aiStore settings', () => {
  it('hydrates only values of the right kind', () => {
    const s = useAiStore.getState();
    s.hydrateFromServer({ enabled: 'true', model: 'gemini-2.5-flash', provider: 'deepseek' });
    expect(useAiStore.getState()).toMatchObject({ enabled: false, model: 'gemini-2.5-flash', provider: 'deepseek' });
  });
});
