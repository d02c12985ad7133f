// How the assistant's settings and conversations are kept in local storage (qv-ai, version 1).
// Keys are never written here; keys found in an older record stay only until the keyring holds them.
import { isKeyProvider, type KeyProviderId } from './aiCatalogue';
import { readConversations, type Conversation } from './conversation';

export const AI_RECORD_VERSION = 1;
export const STORED_CONVERSATIONS = 20;

export type AccessMode = 'builtin' | 'byok';

export interface AiSettings {
  enabled: boolean;
  accessMode: AccessMode;
  provider: KeyProviderId;
  model: string;
  builtinModel: string;
  confirmDestructive: boolean;
}

export const DEFAULT_SETTINGS: AiSettings = {
  enabled: false,
  accessMode: 'builtin',
  provider: 'google',
  model: 'gemini-3.1-flash-lite',
  builtinModel: 'deepseek-v4-flash',
  confirmDestructive: true,
};

export type KeyMap = Partial<Record<KeyProviderId, string>>;

export interface LoadedRecord {
  settings: AiSettings;
  /** Conversations of each signed-in user, newest first. */
  byUser: Record<string, Conversation[]>;
  /** Conversations of a record written before they belonged to a user. */
  unowned: Conversation[];
  /** Keys still in the record, to be moved into the keyring. */
  legacyKeys: KeyMap;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** Only values of the right kind are taken; anything else keeps what `base` has. */
export function settingsFrom(source: Record<string, unknown>, base: AiSettings): AiSettings {
  const out = { ...base };
  if (typeof source.enabled === 'boolean') out.enabled = source.enabled;
  if (typeof source.confirmDestructive === 'boolean') out.confirmDestructive = source.confirmDestructive;
  if (source.accessMode === 'builtin' || source.accessMode === 'byok') out.accessMode = source.accessMode;
  if (isKeyProvider(source.provider)) out.provider = source.provider;
  if (typeof source.model === 'string') out.model = source.model;
  if (typeof source.builtinModel === 'string') out.builtinModel = source.builtinModel;
  return out;
}

function legacyKeysOf(state: Record<string, unknown>): KeyMap {
  const keys: KeyMap = {};
  if (isRecord(state.apiKeys)) {
    for (const [provider, key] of Object.entries(state.apiKeys))
      if (isKeyProvider(provider) && typeof key === 'string' && key !== '') keys[provider] = key;
  } else if (typeof state.apiKey === 'string' && state.apiKey !== '') {
    // The single key of the oldest records belongs to the stored provider.
    keys[isKeyProvider(state.provider) ? state.provider : 'google'] = state.apiKey;
  }
  return keys;
}

export function readRecord(raw: string | null): LoadedRecord {
  const empty: LoadedRecord = { settings: { ...DEFAULT_SETTINGS }, byUser: {}, unowned: [], legacyKeys: {} };
  if (!raw) return empty;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return empty;
  }
  const state = isRecord(parsed) && isRecord(parsed.state) ? parsed.state : null;
  if (!state) return empty;
  const byUser: Record<string, Conversation[]> = {};
  if (isRecord(state.conversationsByUser))
    for (const [user, list] of Object.entries(state.conversationsByUser)) byUser[user] = readConversations(list);
  return {
    settings: settingsFrom(state, DEFAULT_SETTINGS),
    byUser,
    unowned: readConversations(state.conversations),
    legacyKeys: legacyKeysOf(state),
  };
}

export interface RecordContent {
  settings: AiSettings;
  byUser: Record<string, Conversation[]>;
  unowned: Conversation[];
  legacyKeys: KeyMap;
}

/**
 * The texts to try writing, most complete first: each user's newest 20 conversations, then
 * fewer, then only the newest with its latest messages, then settings alone. A full storage
 * so costs the oldest conversations first, never all of them while one still fits.
 */
export function recordCandidates(content: RecordContent): string[] {
  const shapes: { count: number; lastMessages?: number }[] = [
    { count: STORED_CONVERSATIONS },
    { count: 10 },
    { count: 5 },
    { count: 2 },
    { count: 1 },
    { count: 1, lastMessages: 20 },
    { count: 1, lastMessages: 4 },
    { count: 0 },
  ];
  const trim = (list: Conversation[], shape: { count: number; lastMessages?: number }) =>
    list
      .slice(0, shape.count)
      .map((c) => (shape.lastMessages === undefined ? c : { ...c, messages: c.messages.slice(-shape.lastMessages) }));
  const texts = shapes.map((shape) => {
    const byUser = Object.fromEntries(Object.entries(content.byUser).map(([user, list]) => [user, trim(list, shape)]));
    const state: Record<string, unknown> = { ...content.settings, conversationsByUser: byUser };
    if (content.unowned.length > 0) state.conversations = trim(content.unowned, shape);
    if (Object.keys(content.legacyKeys).length > 0) state.apiKeys = content.legacyKeys;
    return JSON.stringify({ state, version: AI_RECORD_VERSION });
  });
  return texts.filter((text, i) => texts.indexOf(text) === i);
}

/** Writes the first candidate that fits; false when not even the settings did. */
export function writeRecord(storage: Pick<Storage, 'setItem'>, key: string, content: RecordContent): boolean {
  for (const text of recordCandidates(content)) {
    try {
      storage.setItem(key, text);
      return true;
    } catch {
      // Storage full: try a smaller record.
    }
  }
  return false;
}
