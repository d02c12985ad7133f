import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  chatReply,
  gemini,
  hang,
  startProviderStandIn,
  type ProviderStandIn,
  type ScriptedAnswer,
} from './testing/providerStandIn.mjs';
import type { AssistantApi } from './assistantApi';
import { configureProviders, providerSettings, ProviderTimeoutError } from './providers';
import { RateLimitError } from './rateLimit';
import { MAX_ACTIONS_TEXT, executeConfirmedTools, runAssistantTurn, testAiConnection, type TurnOptions } from './turns';
import type { AssistantContext, ToolProgress } from './types';
import { englishCommon } from './testing/englishCommon';

let standIn: ProviderStandIn;
let calls: string[];

// Only what the tools of these turns call; every call is recorded.
const api = {
  listPages: async () => {
    calls.push('listPages');
    return [{ id: 'p1', title: 'Plan', icon: '', parent_id: null, page_type: 'document' }];
  },
  deletePage: async (id: string) => {
    calls.push(`deletePage ${id}`);
  },
  createPage: async (_ws: string, params: { title?: string }) => {
    calls.push(`createPage ${params.title}`);
    return { id: 'new', title: params.title, icon: '' };
  },
} as unknown as AssistantApi;

const ctx: AssistantContext = {
  workspaceId: 'w',
  workspaceName: 'Work',
  userName: 'Ada',
  userRole: 'owner',
  pages: [{ id: 'p1', title: 'Plan' }],
  navigate: () => {},
  api,
};

const turn = (over: Partial<TurnOptions> = {}) =>
  runAssistantTurn({
    messages: [{ role: 'user', content: 'Hi' }],
    providerId: 'deepseek',
    model: 'deepseek-chat',
    apiKey: 'sk',
    ctx,
    confirmDestructive: true,
    ...over,
  });

const sentMessages = (i: number) => standIn.requests[i]!.body.messages as Array<Record<string, unknown>>;

beforeAll(async () => {
  standIn = await startProviderStandIn();
  configureProviders({ deepseekApiUrl: standIn.url, geminiApiUrl: standIn.url });
});
afterAll(() => standIn.close());
beforeEach(() => {
  standIn.reset();
  calls = [];
});

describe('a turn', { timeout: 30_000 }, () => {
  it('answers a text reply with one provider call and no tool records', async () => {
    standIn.script('chat', chatReply.text('Hello!'));
    expect(
      await turn({
        messages: [
          { role: 'system', content: 'x' },
          { role: 'user', content: 'Hi' },
        ],
      }),
    ).toEqual({ content: 'Hello!', toolCalls: [] });
    expect(standIn.requests).toHaveLength(1);
    expect(sentMessages(0).slice(1)).toEqual([{ role: 'user', content: 'Hi' }]);
  });

  it('runs 25 rounds, does not run the 26th request, and says it reached the limit', async () => {
    standIn.always('chat', chatReply.calls([{ name: 'get_chart_help' }]));
    const progress: ToolProgress[] = [];
    const result = await turn({ onToolProgress: (p) => progress.push(p) });
    expect(result.content).toBe(MAX_ACTIONS_TEXT);
    expect(result.toolCalls).toHaveLength(25);
    expect(standIn.requests).toHaveLength(26);
    expect(progress.slice(0, 2)).toEqual([
      { toolName: 'get_chart_help', status: 'running' },
      { toolName: 'get_chart_help', status: 'done' },
    ]);
  });

  it('sends the results back with the call ids and then returns the reply', async () => {
    standIn.script('chat', chatReply.calls([{ name: 'list_pages', id: 'x1' }]), chatReply.text('You have one page.'));
    const result = await turn();
    expect(result).toMatchObject({
      content: 'You have one page.',
      toolCalls: [{ toolName: 'list_pages', success: true }],
    });
    expect(sentMessages(1).slice(-1)[0]).toMatchObject({ role: 'tool', tool_call_id: 'x1' });
  });

  it('pauses a round with a destructive call before running any of it, and runs it all once confirmed', async () => {
    standIn.script(
      'chat',
      chatReply.calls([{ name: 'list_pages' }, { name: 'delete_page', arguments: { page_id: 'p1' } }]),
    );
    const paused = await turn({ t: englishCommon });
    expect(calls).toEqual([]);
    expect(paused.content).toContain('I\'m about to **delete** "Plan".');
    expect(paused.pendingConfirmation).toMatchObject({
      toolName: 'delete_page',
      args: { page_id: 'p1' },
      description: 'delete "Plan"',
      allCalls: [
        { name: 'list_pages', args: {} },
        { name: 'delete_page', args: { page_id: 'p1' } },
      ],
    });

    standIn.script('chat', chatReply.text('Deleted.'));
    const confirmed = await executeConfirmedTools({
      messages: [{ role: 'user', content: 'Hi' }],
      pendingConfirmation: paused.pendingConfirmation!,
      providerId: 'deepseek',
      model: 'm',
      apiKey: 'sk',
      ctx,
    });
    expect(calls).toEqual(['listPages', 'deletePage p1']);
    expect(confirmed).toMatchObject({
      content: 'Deleted.',
      toolCalls: [{ toolName: 'list_pages' }, { toolName: 'delete_page', success: true }],
    });
    expect(confirmed.pendingConfirmation).toBeUndefined();
  });

  it('runs destructive calls like any other when confirmation is off', async () => {
    standIn.script(
      'chat',
      chatReply.calls([{ name: 'delete_page', arguments: { page_id: 'p1' } }]),
      chatReply.text('Gone.'),
    );
    expect((await turn({ confirmDestructive: false })).content).toBe('Gone.');
    expect(calls).toEqual(['deletePage p1']);
  });

  it.each(['set_page_content', 'delete_page_blocks'])('asks before %s', async (name) => {
    standIn.script(
      'chat',
      chatReply.calls([{ name, arguments: { page_id: 'p1', start_index: 0, end_index: 0, content: 'x' } }]),
    );
    expect((await turn()).pendingConfirmation?.toolName).toBe(name);
  });

  it('runs a call whose arguments are not JSON with empty ones, so the tool names what it misses', async () => {
    standIn.script(
      'chat',
      chatReply.calls([{ name: 'navigate_to_page', arguments: '{"page_id": "p1' }]),
      chatReply.text('Sorry.'),
    );
    const result = await turn();
    expect(result.toolCalls).toEqual([
      { toolName: 'navigate_to_page', args: {}, result: 'Missing required parameter: page_id', success: false },
    ]);
    expect(sentMessages(1).at(-1)).toMatchObject({ role: 'tool', content: 'Missing required parameter: page_id' });
  });

  it.each<[string, ScriptedAnswer, { type: new (...args: never[]) => Error; message: string }]>([
    [
      'an error',
      { status: 500, body: { error: { message: 'overloaded' } } },
      { type: Error, message: 'DeepSeek API error: overloaded' },
    ],
    [
      'a rate limit',
      { status: 429, body: { error: { message: 'retry in 4s' } } },
      { type: RateLimitError, message: 'retry in 4s' },
    ],
  ])('passes on %s after tools ran as the provider gave it', async (_name, failure, expected) => {
    standIn.script('chat', chatReply.calls([{ name: 'create_page', arguments: { title: 'Draft' } }]), failure);
    const error = await turn({ t: englishCommon }).catch((e: unknown) => e);
    expect(calls).toEqual(['createPage Draft']);
    expect(error).toBeInstanceOf(expected.type);
    expect((error as Error).message).toBe(expected.message);
  });

  it('passes on a provider failure before any tool ran unchanged', async () => {
    standIn.script('chat', { status: 401, body: { error: { message: 'bad key' } } });
    await expect(turn()).rejects.toThrow(/^DeepSeek API error: bad key$/);
  });

  it('refuses an unknown provider before sending anything', async () => {
    await expect(turn({ providerId: 'nope' })).rejects.toThrow('Unknown AI provider: nope');
    expect(standIn.requests).toHaveLength(0);
  });
});

describe('a confirmed round whose model asks for more', { timeout: 30_000 }, () => {
  const confirm = (allCalls: Array<{ name: string; args: Record<string, unknown> }>) =>
    executeConfirmedTools({
      messages: [{ role: 'user', content: 'Hi' }],
      pendingConfirmation: { toolName: 'delete_page', args: { page_id: 'p1' }, description: '', allCalls },
      providerId: 'deepseek',
      model: 'm',
      apiKey: 'sk',
      ctx,
    });

  it.each<[string, Array<{ name: string; args: Record<string, unknown> }>, string, string[]]>([
    [
      'Done! and the results when every call succeeded',
      [
        { name: 'delete_page', args: { page_id: 'p1' } },
        { name: 'list_pages', args: {} },
      ],
      `Done! Page p1 moved to trash. ${JSON.stringify([{ id: 'p1', title: 'Plan', icon: '', parent_id: null, page_type: 'document' }], null, 2)}`,
      ['deletePage p1', 'listPages'],
    ],
    [
      'Some actions failed: and the results when one failed',
      [
        { name: 'delete_page', args: {} },
        { name: 'delete_page', args: { page_id: 'p1' } },
      ],
      'Some actions failed: Missing required parameter: page_id. Page p1 moved to trash',
      ['deletePage p1'],
    ],
  ])('runs nothing further when the model asks for more, and says %s', async (_name, allCalls, content, ran) => {
    standIn.script('chat', chatReply.calls([{ name: 'list_pages' }]));
    const result = await confirm(allCalls);
    expect(calls).toEqual(ran);
    expect(result.content).toBe(content);
    expect(standIn.requests).toHaveLength(1);
  });

  it('sends the held calls and their results after the text history, untrimmed', async () => {
    standIn.script('chat', chatReply.text('ok'));
    await confirm([{ name: 'delete_page', args: { page_id: 'p1' } }]);
    expect(sentMessages(0).slice(1)).toEqual([
      { role: 'user', content: 'Hi' },
      {
        role: 'assistant',
        content: null,
        tool_calls: [
          { id: 'call_0', type: 'function', function: { name: 'delete_page', arguments: '{"page_id":"p1"}' } },
        ],
      },
      { role: 'tool', content: 'Page p1 moved to trash', tool_call_id: 'call_0' },
    ]);
  });
});

describe('the connection test', { timeout: 30_000 }, () => {
  it.each<[string, Parameters<ProviderStandIn['script']>[1], { success: boolean; error?: string }]>([
    ['a text reply', chatReply.text('OK'), { success: true }],
    ['an empty text', chatReply.text(''), { success: false, error: 'Unexpected response format' }],
    ['a tool call', chatReply.calls([{ name: 'list_pages' }]), { success: false, error: 'Unexpected response format' }],
    [
      'a rate limit with seconds',
      { status: 429, body: { error: { message: 'retry in 9s' } } },
      { success: false, error: 'Rate limit exceeded for m1. Try again in 9s.' },
    ],
    [
      'a rate limit without seconds',
      { status: 429, body: { error: { message: 'slow down' } } },
      { success: false, error: 'Rate limit exceeded for m1. Try a different model.' },
    ],
    [
      'another failure',
      { status: 401, body: { error: { message: 'bad key' } } },
      { success: false, error: 'DeepSeek API error: bad key' },
    ],
  ])('with %s', async (_name, answer, expected) => {
    standIn.script('chat', answer);
    expect(await testAiConnection('deepseek', 'sk', 'm1')).toEqual(expected);
    const body = standIn.requests[0]!.body;
    expect(body.messages).toEqual([
      { role: 'system', content: 'You are a helpful assistant. Reply briefly.' },
      { role: 'user', content: 'Hello! Reply with just "OK" to confirm the connection works.' },
    ]);
    expect(body.tools).toBeUndefined();
  });

  it('turns an unknown provider into a failure', async () => {
    expect(await testAiConnection('nope', '', 'm')).toEqual({ success: false, error: 'Unknown AI provider: nope' });
  });
});

describe('turns on Gemini, which refuses empty objects and empty parts', { timeout: 30_000 }, () => {
  const onGemini = (over: Partial<TurnOptions> = {}) =>
    turn({ providerId: 'google', model: 'gemini-3.1-flash-lite', apiKey: 'AIza-k', ...over });
  const refusals = () => standIn.requests.map((r) => r.refusal).filter((r) => r !== null);

  it('answers a first message with the whole tool table, calling a tool and reading its result', async () => {
    standIn.script('gemini', gemini.calls(['list_pages', {}]), gemini.text('You have one page.'));
    const result = await onGemini();
    expect(refusals()).toEqual([]);
    expect(result).toMatchObject({
      content: 'You have one page.',
      toolCalls: [{ toolName: 'list_pages', success: true }],
    });
    expect(calls).toEqual(['listPages']);
  });

  it('goes on after a rate-limit notice and a switch of model, leaving the empty notice out', async () => {
    standIn.script('gemini', gemini.text('Here it is.'));
    const result = await onGemini({
      model: 'gemini-2.5-flash',
      messages: [
        { role: 'user', content: 'Make a plan' },
        { role: 'assistant', content: '' },
        { role: 'assistant', content: '✅ Switched to **2.5 Flash**. You can continue your conversation.' },
        { role: 'user', content: 'Make a plan, please' },
      ],
    });
    expect(refusals()).toEqual([]);
    expect(result.content).toBe('Here it is.');
    expect(standIn.requests[0]!.body.contents).toEqual([
      { role: 'user', parts: [{ text: 'Make a plan' }] },
      { role: 'model', parts: [{ text: '✅ Switched to **2.5 Flash**. You can continue your conversation.' }] },
      { role: 'user', parts: [{ text: 'Make a plan, please' }] },
    ]);
  });

  it('ends a turn whose provider never answers with the time-limit failure', async () => {
    const limit = providerSettings().replyTimeoutMs;
    configureProviders({ replyTimeoutMs: 300 });
    try {
      standIn.script('gemini', hang);
      const error = await onGemini().catch((e: unknown) => e);
      expect(error).toBeInstanceOf(ProviderTimeoutError);
      expect(error).toMatchObject({ seconds: 1, message: 'The AI provider did not answer within 1 s.' });
    } finally {
      configureProviders({ replyTimeoutMs: limit });
    }
  });
});

describe('turns on a DeepSeek model that thinks', { timeout: 30_000 }, () => {
  const onV4 = { providerId: 'deepseek', model: 'deepseek-v4-flash', apiKey: 'sk' };

  it('sends the reasoning behind its calls back through the tool round and the confirmed round', async () => {
    standIn.script('chat', chatReply.calls([{ name: 'list_pages' }]), chatReply.text('One page.'));
    expect((await turn(onV4)).content).toBe('One page.');
    standIn.script(
      'chat',
      chatReply.calls([{ name: 'delete_page', arguments: { page_id: 'p1' } }]),
      chatReply.text('Gone.'),
    );
    const paused = await turn({ ...onV4, t: englishCommon });
    const confirmed = await executeConfirmedTools({
      ...onV4,
      messages: [{ role: 'user', content: 'Hi' }],
      pendingConfirmation: paused.pendingConfirmation!,
      ctx,
    });
    expect(confirmed.content).toBe('Gone.');
    expect(standIn.requests.map((r) => r.refusal)).toEqual([null, null, null, null]);
    expect(sentMessages(3)[2]).toMatchObject({ role: 'assistant', reasoning_content: 'Thinking it over.' });
  });
});
