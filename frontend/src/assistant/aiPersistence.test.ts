import { describe, expect, it } from 'vitest';
import {
  DEFAULT_SETTINGS,
  readRecord,
  recordCandidates,
  settingsFrom,
  writeRecord,
  type RecordContent,
} from './aiPersistence';
import type { Conversation } from './conversation';

const conversation = (id: string, messages = 1): Conversation => ({
  id,
  title: id,
  createdAt: '2026-01-01T00:00:00.000Z',
  workspaceId: 'w1',
  messages: Array.from({ length: messages }, (_, i) => ({
    id: `${id}-${i}`,
    role: 'user' as const,
    content: 'x'.repeat(100),
    createdAt: '2026-01-01T00:00:00.000Z',
  })),
});

describe('reading qv-ai', () => {
  it.each([
    ['a single key of the stored provider', { apiKey: 'sk-1', provider: 'deepseek' }, { deepseek: 'sk-1' }],
    ['a single key without a provider', { apiKey: 'AIza1' }, { google: 'AIza1' }],
    ['a key map', { apiKeys: { google: 'AIza2', deepseek: '', other: 'x' } }, { google: 'AIza2' }],
    ['no keys', { provider: 'deepseek' }, {}],
    ['an empty single key', { apiKey: '' }, {}],
  ])('finds the keys of %s', (_name, state, keys) => {
    expect(readRecord(JSON.stringify({ state, version: 0 })).legacyKeys).toEqual(keys);
  });

  it('keeps settings of the right kind only', () => {
    const loaded = readRecord(
      JSON.stringify({
        state: { enabled: 'true', accessMode: 'byok', provider: 'nope', model: 'm', confirmDestructive: false },
        version: 1,
      }),
    );
    expect(loaded.settings).toEqual({ ...DEFAULT_SETTINGS, accessMode: 'byok', model: 'm', confirmDestructive: false });
  });

  it('reads a broken or missing record as the defaults', () => {
    expect(readRecord('{not json').settings).toEqual(DEFAULT_SETTINGS);
    expect(readRecord(null).byUser).toEqual({});
  });

  it('keeps conversations of an older record apart from any user', () => {
    const loaded = readRecord(JSON.stringify({ state: { conversations: [conversation('a'), { id: 3 }] }, version: 0 }));
    expect(loaded.unowned.map((c) => c.id)).toEqual(['a']);
  });

  it('hydration ignores texts where booleans belong', () => {
    expect(settingsFrom({ enabled: 'true' }, DEFAULT_SETTINGS).enabled).toBe(false);
  });
});

describe('writing qv-ai', () => {
  const content = (lists: Record<string, Conversation[]>, extra: Partial<RecordContent> = {}): RecordContent => ({
    settings: DEFAULT_SETTINGS,
    byUser: lists,
    unowned: [],
    legacyKeys: {},
    ...extra,
  });

  it('writes each user newest 20 conversations and never a key it was not asked to keep', () => {
    const list = Array.from({ length: 25 }, (_, i) => conversation(`c${i}`));
    const [first] = recordCandidates(content({ u1: list }));
    const state = JSON.parse(first!).state;
    expect(state.conversationsByUser.u1.map((c: Conversation) => c.id)).toEqual(list.slice(0, 20).map((c) => c.id));
    expect(first).not.toMatch(/apiKey/);
  });

  it('keeps keys of an older record until they have moved', () => {
    const [first] = recordCandidates(content({}, { legacyKeys: { google: 'AIza9' } }));
    expect(JSON.parse(first!).state.apiKeys).toEqual({ google: 'AIza9' });
  });

  it('gives up the oldest conversations first when storage is full', () => {
    const list = Array.from({ length: 12 }, (_, i) => conversation(`c${i}`, 3));
    const written: string[] = [];
    // Room for a few conversations only.
    const storage = {
      setItem: (_k: string, v: string) =>
        v.length > 2500
          ? (() => {
              throw new Error('QuotaExceededError');
            })()
          : void written.push(v),
    };
    expect(writeRecord(storage, 'qv-ai', content({ u1: list }))).toBe(true);
    const kept = JSON.parse(written[0]!).state.conversationsByUser.u1.map((c: Conversation) => c.id);
    expect(kept.length).toBeGreaterThan(0);
    expect(kept[0]).toBe('c0');
  });

  it('trims the messages of one huge conversation before giving it up', () => {
    const written: string[] = [];
    const storage = {
      setItem: (_k: string, v: string) =>
        v.length > 3000
          ? (() => {
              throw new Error('full');
            })()
          : void written.push(v),
    };
    expect(writeRecord(storage, 'qv-ai', content({ u1: [conversation('big', 60)] }))).toBe(true);
    const messages = JSON.parse(written[0]!).state.conversationsByUser.u1[0].messages;
    expect(messages.map((m: { id: string }) => m.id).at(-1)).toBe('big-59');
  });

  it('answers false when not even the settings fit', () => {
    expect(
      writeRecord(
        {
          setItem: () => {
            throw new Error('full');
          },
        },
        'qv-ai',
        content({}),
      ),
    ).toBe(false);
  });
});
