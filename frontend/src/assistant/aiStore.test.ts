import { beforeEach, describe, expect, it } from 'vitest';
import type { KeyProviderId } from './aiCatalogue';
import { keyWritesSettled, loadKeys, resetAiStoreForTests, useAiStore } from './aiStore';
import type { KeyResult, KeyStore } from './keyStore';

function fakeKeyring(initial: Partial<Record<KeyProviderId, string>> = {}, refuse: string | null = null) {
  const keys = new Map(Object.entries(initial) as [KeyProviderId, string][]);
  const calls: string[] = [];
  const store: KeyStore = {
    async get(provider): Promise<KeyResult<string | null>> {
      calls.push(`get ${provider}`);
      return { ok: true, value: keys.get(provider) ?? null };
    },
    async set(provider, secret): Promise<KeyResult<null>> {
      calls.push(`set ${provider} ${secret}`);
      if (refuse) return { ok: false, error: refuse };
      keys.set(provider, secret);
      return { ok: true, value: null };
    },
    async delete(provider): Promise<KeyResult<null>> {
      calls.push(`delete ${provider}`);
      keys.delete(provider);
      return { ok: true, value: null };
    },
  };
  return { store, keys, calls };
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
    expect(ring.keys.get('google')).toBe('AIza-secret');
    expect(useAiStore.getState().apiKey).toBe('AIza-secret');
    expect(stored()).not.toContain('AIza');
    expect(stored()).toContain('"enabled":true');
    // Keys typed while a write runs collapse into one later write.
    expect(ring.calls.filter((c) => c.startsWith('set'))).toEqual(['set google A', 'set google AIza-secret']);
  });

  it('shows the keyring refusal and keeps no copy elsewhere', async () => {
    const ring = fakeKeyring({}, 'no Secret Service is running');
    resetAiStoreForTests(ring.store);
    useAiStore.getState().setApiKeyForProvider('deepseek', 'sk-x');
    await keyWritesSettled();
    expect(useAiStore.getState().keyError).toBe('no Secret Service is running');
    expect(stored()).not.toContain('sk-x');
  });

  it('an emptied key is deleted from the keyring', async () => {
    const ring = fakeKeyring({ google: 'AIza1' });
    resetAiStoreForTests(ring.store);
    useAiStore.getState().setApiKey('');
    await keyWritesSettled();
    expect(ring.keys.has('google')).toBe(false);
  });

  it('moves the key of an old record into the keyring, then out of qv-ai', async () => {
    localStorage.setItem(
      'qv-ai',
      JSON.stringify({ state: { apiKey: 'sk-old', provider: 'deepseek', enabled: true }, version: 0 }),
    );
    const ring = fakeKeyring();
    resetAiStoreForTests(ring.store);
    expect(stored()).toContain('sk-old');
    await loadKeys();
    expect(ring.keys.get('deepseek')).toBe('sk-old');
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
    await loadKeys();
    expect(useAiStore.getState().keyError).toBe(error);
    expect(useAiStore.getState().apiKey).toBe('AIza-old');
    expect(stored()).not.toContain('AIza-old');
    useAiStore.getState().setModel('gemini-2.5-flash');
    expect(stored()).toContain('"model":"gemini-2.5-flash"');
    expect(stored()).not.toContain('AIza-old');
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
