// The assistant's settings, the signed-in user's provider keys (in memory; kept by the keyring
// under that user) and conversations. Settings and conversations persist in qv-ai after every change.
import { create } from 'zustand';
import { STORAGE_KEYS } from '../app/storageKeys';
import { PROVIDER_IDS, type KeyProviderId } from './aiCatalogue';
import {
  readRecord,
  settingsFrom,
  writeRecord,
  DEFAULT_SETTINGS,
  type AccessMode,
  type AiSettings,
  type KeyMap,
} from './aiPersistence';
import {
  newRecordId,
  titleAfter,
  NEW_CONVERSATION_TITLE,
  type Conversation,
  type ConversationMessage,
} from './conversation';
import { nativeKeyStore, type KeyStore } from './keyStore';

export interface AiState extends AiSettings {
  apiKeys: KeyMap;
  /** The current provider's key, or an empty text. */
  apiKey: string;
  /** The keyring's last refusal, shown where keys are typed. */
  keyError: string | null;
  chatOpen: boolean;
  activeConversationId: string | null;
  conversations: Conversation[];
  userId: string | null;
  setEnabled(enabled: boolean): void;
  setAccessMode(mode: AccessMode): void;
  setProvider(provider: KeyProviderId): void;
  setModel(model: string): void;
  setBuiltinModel(model: string): void;
  setConfirmDestructive(value: boolean): void;
  setApiKey(key: string): void;
  setApiKeyForProvider(provider: KeyProviderId, key: string): void;
  hydrateFromServer(settings: unknown): void;
  toggleChat(): void;
  setChatOpen(open: boolean): void;
  createConversation(workspaceId: string): string;
  loadConversation(id: string): void;
  addMessage(conversationId: string, message: ConversationMessage): void;
  updateMessage(conversationId: string, messageId: string, changes: Partial<ConversationMessage>): void;
  deleteConversation(id: string): void;
  /** Removes the conversations listed (the ones shown); without a list, all of the user's. */
  clearAllConversations(ids?: readonly string[]): void;
  /** Shows the conversations of the signed-in user (none while signed out). */
  bindUser(userId: string | null): void;
}

let keyStore: KeyStore = nativeKeyStore;
let loaded = readRecord(safeRead());
// Conversations of the users not signed in now, as stored.
let others: Record<string, Conversation[]> = { ...loaded.byUser };
let legacyKeys: KeyMap = { ...loaded.legacyKeys };

function safeRead(): string | null {
  try {
    return localStorage.getItem(STORAGE_KEYS.ai);
  } catch {
    return null;
  }
}

const keyOf = (keys: KeyMap, provider: KeyProviderId) => keys[provider] ?? '';
const NO_KEYS = { apiKeys: {}, apiKey: '', keyError: null } as const;
let keysLoading: Promise<void> = Promise.resolve();
const updateConversation = (list: Conversation[], id: string, change: (c: Conversation) => Conversation) =>
  list.map((c) => (c.id === id ? change(c) : c));

/** What a fresh start holds: the stored settings, the keys kept from before the key store, no chat. */
const startState = () => ({
  ...loaded.settings,
  apiKeys: { ...legacyKeys },
  apiKey: keyOf(legacyKeys, loaded.settings.provider),
  keyError: null,
  chatOpen: false,
  activeConversationId: null,
  conversations: [],
  userId: null,
});

export const useAiStore = create<AiState>()((set, get) => ({
  ...startState(),
  setEnabled: (enabled) => set({ enabled }),
  setAccessMode: (accessMode) => set({ accessMode }),
  setProvider: (provider) => set((s) => ({ provider, apiKey: keyOf(s.apiKeys, provider) })),
  setModel: (model) => set({ model }),
  setBuiltinModel: (builtinModel) => set({ builtinModel }),
  setConfirmDestructive: (confirmDestructive) => set({ confirmDestructive }),
  setApiKey: (key) => get().setApiKeyForProvider(get().provider, key),
  setApiKeyForProvider: (provider, key) => {
    set((s) => {
      const apiKeys = { ...s.apiKeys };
      if (key === '') delete apiKeys[provider];
      else apiKeys[provider] = key;
      return { apiKeys, apiKey: keyOf(apiKeys, s.provider) };
    });
    saveKey(provider, key);
  },
  hydrateFromServer: (settings) => {
    if (typeof settings !== 'object' || settings === null || Array.isArray(settings)) return;
    const s = get();
    const next = settingsFrom(settings as Record<string, unknown>, mirroredOf(s));
    if (sameSettings(next, mirroredOf(s))) return;
    set({ ...next, apiKey: keyOf(s.apiKeys, next.provider) });
  },
  toggleChat: () => set((s) => ({ chatOpen: !s.chatOpen })),
  setChatOpen: (chatOpen) => set({ chatOpen }),
  createConversation: (workspaceId) => {
    const conversation: Conversation = {
      id: newRecordId(),
      title: NEW_CONVERSATION_TITLE,
      messages: [],
      createdAt: new Date().toISOString(),
      workspaceId,
    };
    set((s) => ({ conversations: [conversation, ...s.conversations], activeConversationId: conversation.id }));
    return conversation.id;
  },
  loadConversation: (activeConversationId) => set({ activeConversationId }),
  addMessage: (conversationId, message) =>
    set((s) => ({
      conversations: updateConversation(s.conversations, conversationId, (c) => ({
        ...c,
        title: titleAfter(c, message),
        messages: [...c.messages, message],
      })),
    })),
  updateMessage: (conversationId, messageId, changes) =>
    set((s) => ({
      conversations: updateConversation(s.conversations, conversationId, (c) => ({
        ...c,
        messages: c.messages.map((m) => (m.id === messageId ? { ...m, ...changes } : m)),
      })),
    })),
  deleteConversation: (id) =>
    set((s) => ({
      conversations: s.conversations.filter((c) => c.id !== id),
      activeConversationId: s.activeConversationId === id ? null : s.activeConversationId,
    })),
  clearAllConversations: (ids) =>
    set((s) => {
      const gone = new Set(ids ?? s.conversations.map((c) => c.id));
      return {
        conversations: s.conversations.filter((c) => !gone.has(c.id)),
        activeConversationId:
          s.activeConversationId !== null && gone.has(s.activeConversationId) ? null : s.activeConversationId,
      };
    }),
  bindUser: (userId) => {
    const s = get();
    if (s.userId === userId) return;
    if (userId === null) {
      // Signing out may have removed the stored record: show only what storage still holds.
      loaded = readRecord(safeRead());
      others = { ...loaded.byUser };
      legacyKeys = { ...loaded.legacyKeys };
      set({
        ...loaded.settings,
        ...NO_KEYS,
        userId: null,
        conversations: [],
        activeConversationId: null,
        chatOpen: false,
      });
      return;
    }
    if (s.userId !== null) others[s.userId] = s.conversations;
    // Conversations of a record older than per-user storage go to the first user who signs in.
    const own = [
      ...(others[userId] ?? []),
      ...loaded.unowned.filter((c) => !(others[userId] ?? []).some((o) => o.id === c.id)),
    ];
    loaded = { ...loaded, unowned: [] };
    delete others[userId];
    // The keys shown are the new user's only, once the keyring has answered.
    set({ ...NO_KEYS, userId, conversations: own, activeConversationId: null, chatOpen: false });
    keysLoading = loadKeys();
  },
}));

export function mirroredOf(s: AiSettings): AiSettings {
  return {
    enabled: s.enabled,
    accessMode: s.accessMode,
    provider: s.provider,
    model: s.model,
    builtinModel: s.builtinModel,
    confirmDestructive: s.confirmDestructive,
  };
}

export function sameSettings(a: AiSettings, b: AiSettings): boolean {
  return (Object.keys(DEFAULT_SETTINGS) as (keyof AiSettings)[]).every((k) => a[k] === b[k]);
}

function persist(s: AiState): void {
  const byUser = { ...others };
  if (s.userId !== null) byUser[s.userId] = s.conversations;
  try {
    writeRecord(localStorage, STORAGE_KEYS.ai, {
      settings: mirroredOf(s),
      byUser,
      unowned: loaded.unowned,
      legacyKeys,
    });
  } catch {
    // No local storage at all: nothing to keep.
  }
}

useAiStore.subscribe((s, prev) => {
  if (s.userId !== prev.userId && s.userId === null) return;
  if (s.conversations !== prev.conversations || !sameSettings(s, prev) || s.userId !== prev.userId) persist(s);
});

// Key writes run one at a time per user and provider; a key typed meanwhile replaces the waiting
// one. A write goes to the user who typed the key, even when another has signed in since.
interface KeyWrite {
  user: string | null;
  provider: KeyProviderId;
  key: string;
}
const waiting = new Map<string, KeyWrite>();
const draining = new Map<string, Promise<void>>();

// Counts the keys typed per provider, so that a keyring read never undoes a later typed key.
const typedCount = new Map<KeyProviderId, number>();

function saveKey(provider: KeyProviderId, key: string): void {
  const user = useAiStore.getState().userId;
  const slot = `${user ?? ''}\u0000${provider}`;
  typedCount.set(provider, (typedCount.get(provider) ?? 0) + 1);
  waiting.set(slot, { user, provider, key });
  if (!draining.has(slot)) draining.set(slot, drain(slot));
}

async function drain(slot: string): Promise<void> {
  for (let write = waiting.get(slot); write; write = waiting.get(slot)) {
    waiting.delete(slot);
    const { user, provider, key } = write;
    const outcome = key === '' ? await keyStore.delete(user, provider) : await keyStore.set(user, provider, key);
    if (useAiStore.getState().userId === user) useAiStore.setState({ keyError: outcome.ok ? null : outcome.error });
  }
  draining.delete(slot);
}

/** Resolves when every key typed so far has reached the keyring (or was refused). */
export async function keyWritesSettled(): Promise<void> {
  while (draining.size > 0) await Promise.all([...draining.values()]);
}

/** Resolves once the signed-in user's keys have been read from the keyring. */
export function keysLoaded(): Promise<void> {
  return keysLoading;
}

/**
 * Reads the signed-in user's keys from the keyring; keys of an older record move there first, to
 * the first user who signs in. Nobody signed in has no keys. Whatever the keyring answers, such a
 * key leaves the record: keys are never written into local storage, so one the keyring cannot
 * take is kept in memory for this run only.
 */
export async function loadKeys(): Promise<void> {
  const user = useAiStore.getState().userId;
  if (user === null) return;
  const typedBefore = new Map(typedCount);
  const keys: KeyMap = {};
  for (const provider of PROVIDER_IDS) {
    const stored = await keyStore.get(user, provider);
    // Another user signed in meanwhile: what was read is not theirs.
    if (useAiStore.getState().userId !== user) return;
    const legacy = legacyKeys[provider];
    if (legacy) {
      const { [provider]: _leaving, ...rest } = legacyKeys;
      legacyKeys = rest;
    }
    if (stored.ok && stored.value !== null) {
      keys[provider] = stored.value;
      continue;
    }
    if (!legacy) continue;
    keys[provider] = legacy;
    if (!stored.ok) continue;
    const moved = await keyStore.set(user, provider, legacy);
    if (!moved.ok) useAiStore.setState({ keyError: moved.error });
  }
  if (useAiStore.getState().userId !== user) return;
  useAiStore.setState((s) => {
    // Keys typed while the keyring was being read win over what it answered.
    const apiKeys = { ...keys };
    for (const provider of PROVIDER_IDS) {
      if ((typedCount.get(provider) ?? 0) === (typedBefore.get(provider) ?? 0)) continue;
      if (s.apiKeys[provider]) apiKeys[provider] = s.apiKeys[provider];
      else delete apiKeys[provider];
    }
    return { apiKeys, apiKey: keyOf(apiKeys, s.provider) };
  });
  persist(useAiStore.getState());
}

/** Tests: another key store, and the store read again from local storage. */
export function resetAiStoreForTests(store: KeyStore = nativeKeyStore): void {
  keyStore = store;
  waiting.clear();
  draining.clear();
  typedCount.clear();
  keysLoading = Promise.resolve();
  loaded = readRecord(safeRead());
  others = { ...loaded.byUser };
  legacyKeys = { ...loaded.legacyKeys };
  useAiStore.setState(startState());
}

export { DEFAULT_SETTINGS };
