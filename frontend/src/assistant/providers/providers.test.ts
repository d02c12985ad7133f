import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ServerApiClient } from '../../api/serverApiClient';
import {
  chatReply,
  gemini,
  hang,
  serviceReply,
  startProviderStandIn,
  type ProviderStandIn,
  type ScriptedAnswer,
} from '../testing/providerStandIn.mjs';
import { RateLimitError, deepseekRetrySeconds, geminiRetrySeconds } from '../rateLimit';
import { TOOL_TABLE } from '../tools/toolTable';
import type { ProviderMessage, ToolDefinition } from '../types';
import { configureProviders, getProvider, ProviderTimeoutError } from './index';
import { PROVIDER_REPLY_TIMEOUT_MS } from './settings';
import * as google from './google';
import * as deepseek from './deepseek';
import { convertChatMessages, parseChoice } from './chatCompletions';

let standIn: ProviderStandIn;

beforeAll(async () => {
  standIn = await startProviderStandIn();
  configureProviders({
    geminiApiUrl: standIn.url,
    deepseekApiUrl: standIn.url,
    serviceClient: new ServerApiClient(standIn.url),
  });
});
afterAll(() => standIn.close());
beforeEach(() => standIn.reset());

const hello: ProviderMessage[] = [{ role: 'user', content: 'Hello' }];
const tools: ToolDefinition[] = TOOL_TABLE.filter((t) => t.name === 'list_pages' || t.name === 'delete_page');
const last = () => standIn.requests[standIn.requests.length - 1]!;

describe('request shapes', () => {
  it('sends Gemini the key in its header (never in the address), the system instruction, and tools only when there are some', async () => {
    standIn.script('gemini', gemini.text('hi'), gemini.text('hi'));
    await getProvider('google').chat(hello, [], 'Be brief.', 'k&1', 'gemini-x');
    const bare = last();
    expect(bare.path).toBe('/v1beta/models/gemini-x:generateContent');
    expect(bare.headers['x-goog-api-key']).toBe('k&1');
    expect([...bare.query.keys()]).toEqual([]);
    expect(bare.headers['authorization']).toBeUndefined();
    expect(bare.body).toEqual({
      contents: [{ role: 'user', parts: [{ text: 'Hello' }] }],
      systemInstruction: { parts: [{ text: 'Be brief.' }] },
    });

    await getProvider('google').chat(hello, tools, 'Be brief.', 'k', 'gemini-x');
    expect(last().body.toolConfig).toEqual({ functionCallingConfig: { mode: 'AUTO' } });
    expect(last().body.tools).toEqual([
      {
        functionDeclarations: [
          { name: 'list_pages', description: tools[0]!.description },
          {
            name: 'delete_page',
            description: tools[1]!.description,
            parameters: { type: 'object', properties: tools[1]!.parameters.properties, required: ['page_id'] },
          },
        ],
      },
    ]);
  });

  it('declares the whole tool table as Gemini takes it, telling the model the same', async () => {
    standIn.script('gemini', gemini.text('hi'));
    await getProvider('google').chat(hello, [...TOOL_TABLE], 'p', 'k', 'gemini-x');
    expect(last().refusal).toBeNull();
    const sent = ((last().body.tools as Array<{ functionDeclarations: unknown[] }>)[0]!.functionDeclarations ??
      []) as Array<Record<string, unknown>>;
    expect(sent.map((d) => d.name)).toEqual(TOOL_TABLE.map((t) => t.name));
    const form = (d: Record<string, unknown>) =>
      'parameters' in d ? 'parameters' : 'parametersJsonSchema' in d ? 'parametersJsonSchema' : 'none';
    const byForm = (wanted: string) => sent.filter((d) => form(d) === wanted).map((d) => d.name);
    expect(byForm('none')).toEqual(['list_pages', 'get_content_format_help', 'get_database_help', 'get_chart_help']);
    expect(byForm('parametersJsonSchema')).toEqual([
      'add_database_property',
      'add_database_row',
      'update_database_row',
      'create_database_view',
      'update_database_view',
    ]);
    // Whichever form, each tool's schema is the table's: names, types, descriptions and required.
    for (const [i, tool] of TOOL_TABLE.entries()) {
      const declared = sent[i]!;
      expect(declared.description).toBe(tool.description);
      const schema = (declared.parameters ?? declared.parametersJsonSchema) as ToolDefinition['parameters'] | undefined;
      if (Object.keys(tool.parameters.properties).length === 0) expect(schema).toBeUndefined();
      else expect(schema).toEqual(tool.parameters);
    }
  });

  it('sends DeepSeek the whole tool table in JSON Schema as the table has it', async () => {
    standIn.script('chat', chatReply.text('hi'));
    await getProvider('deepseek').chat(hello, [...TOOL_TABLE], 'p', 'sk', 'deepseek-chat');
    expect(last().refusal).toBeNull();
    expect(
      (last().body.tools as Array<{ function: { parameters: unknown } }>).map((t) => t.function.parameters),
    ).toEqual(TOOL_TABLE.map((t) => t.parameters));
  });

  it('leaves messages without text out of what Gemini is sent', () => {
    expect(
      google.convertMessages([
        { role: 'user', content: 'Hi' },
        { role: 'assistant', content: '' },
        { role: 'assistant', content: 'Switched.' },
        { role: 'user', content: 'Go on' },
      ]),
    ).toEqual([
      { role: 'user', parts: [{ text: 'Hi' }] },
      { role: 'model', parts: [{ text: 'Switched.' }] },
      { role: 'user', parts: [{ text: 'Go on' }] },
    ]);
  });

  it('sends DeepSeek a bearer key, the system message first, and tools with tool_choice only when there are some', async () => {
    standIn.script('chat', chatReply.text('hi'), chatReply.text('hi'));
    await getProvider('deepseek').chat(hello, [], 'Be brief.', 'sk-1', 'deepseek-chat');
    expect(last().headers['authorization']).toBe('Bearer sk-1');
    expect(last().body).toEqual({
      model: 'deepseek-chat',
      messages: [
        { role: 'system', content: 'Be brief.' },
        { role: 'user', content: 'Hello' },
      ],
    });
    await getProvider('deepseek').chat(hello, tools, 'Be brief.', 'sk-1', 'deepseek-chat');
    expect(last().body.tool_choice).toBe('auto');
    expect((last().body.tools as unknown[])[1]).toEqual({
      type: 'function',
      function: {
        name: 'delete_page',
        description: tools[1]!.description,
        parameters: { type: 'object', properties: tools[1]!.parameters.properties, required: ['page_id'] },
      },
    });
    expect(JSON.stringify(last().body)).not.toContain('destructive');
  });

  it('sends the service the prompt in system_prompt, no system message, and no tools when there are none', async () => {
    standIn.script('service', serviceReply.text('hi'), serviceReply.text('hi'));
    await getProvider('builtin').chat(hello, [], 'Be brief.', '', 'dev-scripted');
    expect(last().body).toEqual({
      model: 'dev-scripted',
      messages: [{ role: 'user', content: 'Hello' }],
      system_prompt: 'Be brief.',
    });
    await getProvider('builtin').chat(hello, tools, 'Be brief.', '', 'dev-scripted');
    expect((last().body.tools as unknown[]).length).toBe(2);
    expect(last().body.tool_choice).toBeUndefined();
  });
});

describe('replies', () => {
  it('keeps only the text of Gemini parts that are not thoughts', async () => {
    standIn.script('gemini', gemini.parts({ text: 'thinking…', thought: true }, { text: 'Answer' }, { text: '!' }));
    expect(await getProvider('google').chat(hello, [], 'p', 'k', 'm')).toEqual({ type: 'text', content: 'Answer!' });
  });

  it('sends the raw parts of a Gemini call back verbatim in the next request', async () => {
    const parts = [
      { text: 'Let me look.' },
      { functionCall: { name: 'list_pages', args: {} }, thoughtSignature: 'sig' },
    ];
    standIn.script('gemini', gemini.parts(...parts), gemini.text('done'));
    const reply = await getProvider('google').chat(hello, tools, 'p', 'k', 'm');
    expect(reply).toEqual({
      type: 'function_call',
      functionCalls: [{ name: 'list_pages', args: {} }],
      rawProviderParts: parts,
    });
    if (reply.type !== 'function_call') throw new Error('no call');
    await getProvider('google').chat(
      [
        ...hello,
        {
          role: 'assistant',
          content: '',
          functionCalls: reply.functionCalls,
          rawProviderParts: reply.rawProviderParts,
        },
        { role: 'user', content: '', functionResponses: [{ name: 'list_pages', result: '[]' }] },
      ],
      tools,
      'p',
      'k',
      'm',
    );
    expect(last().body.contents).toEqual([
      { role: 'user', parts: [{ text: 'Hello' }] },
      { role: 'model', parts },
      { role: 'user', parts: [{ functionResponse: { name: 'list_pages', response: { result: '[]' } } }] },
    ]);
  });

  it('answers DeepSeek tool results with the ids of the calls, and keeps the reasoning', async () => {
    standIn.script(
      'chat',
      chatReply.calls(
        [
          { name: 'list_pages', id: 'abc' },
          { name: 'delete_page', arguments: { page_id: 'p' }, id: 'def' },
        ],
        'why',
      ),
      chatReply.text('ok'),
    );
    const reply = await getProvider('deepseek').chat(hello, tools, 'p', 'k', 'm');
    if (reply.type !== 'function_call') throw new Error('no call');
    expect(reply.functionCalls).toEqual([
      { name: 'list_pages', args: {} },
      { name: 'delete_page', args: { page_id: 'p' } },
    ]);
    await getProvider('deepseek').chat(
      [
        {
          role: 'assistant',
          content: '',
          functionCalls: reply.functionCalls,
          rawProviderParts: reply.rawProviderParts,
        },
        {
          role: 'user',
          content: '',
          functionResponses: [
            { name: 'list_pages', result: 'a' },
            { name: 'delete_page', result: 'b' },
          ],
        },
      ],
      tools,
      'p',
      'k',
      'm',
    );
    const sent = last().body.messages as Array<Record<string, unknown>>;
    expect(sent[1]).toMatchObject({ role: 'assistant', content: null, reasoning_content: 'why' });
    expect((sent[1]!.tool_calls as Array<{ id: string }>).map((c) => c.id)).toEqual(['abc', 'def']);
    expect(sent.slice(2)).toEqual([
      { role: 'tool', content: 'a', tool_call_id: 'abc' },
      { role: 'tool', content: 'b', tool_call_id: 'def' },
    ]);
  });

  it('numbers the calls of a history without raw parts call_0, call_1, ...', () => {
    expect(
      convertChatMessages([
        { role: 'system', content: 'dropped' },
        {
          role: 'assistant',
          content: '',
          functionCalls: [
            { name: 'a', args: { x: 1 } },
            { name: 'b', args: {} },
          ],
        },
        {
          role: 'user',
          content: '',
          functionResponses: [
            { name: 'a', result: '1' },
            { name: 'b', result: '2' },
            { name: 'c', result: '3' },
          ],
        },
        { role: 'assistant', content: 'Hi', rawProviderParts: [{ reasoning_content: 'r' }] },
      ]),
    ).toEqual([
      {
        role: 'assistant',
        content: null,
        tool_calls: [
          { id: 'call_0', type: 'function', function: { name: 'a', arguments: '{"x":1}' } },
          { id: 'call_1', type: 'function', function: { name: 'b', arguments: '{}' } },
        ],
      },
      { role: 'tool', content: '1', tool_call_id: 'call_0' },
      { role: 'tool', content: '2', tool_call_id: 'call_1' },
      { role: 'tool', content: '3', tool_call_id: 'call_2' },
      { role: 'assistant', content: 'Hi', reasoning_content: 'r' },
    ]);
  });

  it.each<[string, unknown, Record<string, unknown>]>([
    ['arguments that are not JSON', '{"page_id": ', {}],
    ['arguments that are no object', '[1]', {}],
    ['empty arguments', '', {}],
    ['arguments already an object', { page_id: 'p' }, { page_id: 'p' }],
    ['a JSON object', '{"page_id":"p"}', { page_id: 'p' }],
  ])('runs %s with the arguments read', (_name, args, expected) => {
    const reply = parseChoice({
      message: { content: null, tool_calls: [{ id: 'i', type: 'function', function: { name: 'x', arguments: args } }] },
    });
    if (reply.type !== 'function_call') throw new Error('no call');
    expect(reply.functionCalls).toEqual([{ name: 'x', args: expected }]);
  });

  it('reads a text choice with and without reasoning', () => {
    expect(parseChoice({ message: { content: null } })).toEqual({ type: 'text', content: '' });
    expect(parseChoice({ message: { content: 'a', reasoning_content: 'r' } })).toEqual({
      type: 'text',
      content: 'a',
      rawProviderParts: [{ reasoning_content: 'r' }],
    });
  });

  it('exports the conversions of each adapter', () => {
    expect(google.convertTools(tools)[0]).toEqual({ name: 'list_pages', description: tools[0]!.description });
    expect(deepseek.convertMessages(hello, 'p')[0]).toEqual({ role: 'system', content: 'p' });
    expect(google.parseCandidate({ content: { parts: [{ text: 'a' }] } })).toEqual({ type: 'text', content: 'a' });
  });
});

describe('failures', () => {
  const retryInfo = (delay: string) => ({ '@type': 'type.googleapis.com/google.rpc.RetryInfo', retryDelay: delay });

  it.each<[string, unknown, string, number | null]>([
    ['a RetryInfo delay of 12.5s', [retryInfo('12.5s')], 'Quota exceeded', 12],
    ['the last RetryInfo entry', [retryInfo('3s'), { '@type': 'other', retryDelay: '99s' }, retryInfo('37s')], 'x', 37],
    ['a message to retry in 7.2s', [], 'Please retry in 7.2s.', 8],
    ['a message in capitals', undefined, 'RETRY IN 3S', 3],
    ['no hint', [], 'Quota exceeded', null],
  ])('Gemini: %s', (_name, details, message, seconds) => {
    expect(geminiRetrySeconds(details, message)).toBe(seconds);
  });

  it.each<[string, number | null]>([
    ['Rate limited, retry after 2.1 s', 3],
    ['Retry in 5s', 5],
    ['retry after5s', null],
    ['slow down', null],
  ])('DeepSeek: %j', (message, seconds) => {
    expect(deepseekRetrySeconds(message)).toBe(seconds);
  });

  const rejection = async (providerId: string, answer: ScriptedAnswer, model = 'm') => {
    standIn.script(providerId === 'google' ? 'gemini' : providerId === 'deepseek' ? 'chat' : 'service', answer);
    return getProvider(providerId)
      .chat(hello, [], 'p', 'k', model)
      .then(
        () => null,
        (e: unknown) => e,
      );
  };

  it.each<[string, string, ScriptedAnswer, { message: string; seconds?: number | null }]>([
    [
      'Gemini 429 with RetryInfo',
      'google',
      { status: 429, body: { error: { message: 'Quota', details: [retryInfo('12.5s')] } } },
      { message: 'Quota', seconds: 12 },
    ],
    [
      'Gemini 500',
      'google',
      { status: 500, body: { error: { message: 'boom' } } },
      { message: 'Gemini API error: boom' },
    ],
    ['Gemini 503 without JSON', 'google', { status: 503, text: '<html>' }, { message: 'Gemini API error: HTTP 503' }],
    [
      'Gemini 2xx with an error member',
      'google',
      { body: { error: { message: 'bad key' } } },
      { message: 'Gemini API error: bad key' },
    ],
    ['Gemini without candidates', 'google', { body: { candidates: [] } }, { message: 'Gemini returned no candidates' }],
    [
      'a Gemini candidate stopped without content',
      'google',
      { body: { candidates: [{ finishReason: 'SAFETY' }] } },
      { message: 'Gemini returned no content (finish reason: SAFETY)' },
    ],
    [
      'DeepSeek 429',
      'deepseek',
      { status: 429, body: { error: { message: 'Too many, retry after 2.5 s' } } },
      { message: 'Too many, retry after 2.5 s', seconds: 3 },
    ],
    [
      'DeepSeek 401',
      'deepseek',
      { status: 401, body: { error: { message: 'Authentication Fails' } } },
      { message: 'DeepSeek API error: Authentication Fails' },
    ],
    [
      'DeepSeek 503 without JSON',
      'deepseek',
      { status: 503, text: '<html>' },
      { message: 'DeepSeek API error: HTTP 503' },
    ],
    [
      'DeepSeek 2xx with an error member',
      'deepseek',
      { body: { error: { message: 'bad key' } } },
      { message: 'DeepSeek API error: bad key' },
    ],
    [
      'DeepSeek 429 without a message',
      'deepseek',
      { status: 429, body: { error: {} } },
      { message: 'HTTP 429', seconds: null },
    ],
    ['DeepSeek without choices', 'deepseek', { body: { choices: [] } }, { message: 'DeepSeek returned no choices' }],
    [
      'service daily limit',
      'builtin',
      serviceReply.error(429, 'daily_limit_exceeded'),
      { message: 'daily_limit_exceeded', seconds: null },
    ],
    [
      'service weekly limit',
      'builtin',
      serviceReply.error(429, 'weekly_limit_exceeded'),
      { message: 'weekly_limit_exceeded', seconds: null },
    ],
    [
      'service provider limit',
      'builtin',
      serviceReply.error(502, 'provider_rate_limited'),
      { message: 'Provider rate limit exceeded', seconds: 60 },
    ],
    [
      'service other failure',
      'builtin',
      serviceReply.error(403, 'AI consent required'),
      { message: 'AI consent required' },
    ],
    [
      'service reply without choices',
      'builtin',
      { body: { response: { choices: [] } } },
      { message: 'No choices in response' },
    ],
  ])('%s', async (_name, providerId, answer, expected) => {
    const error = await rejection(providerId, answer, 'model-a');
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(expected.message);
    if ('seconds' in expected) {
      expect(error).toBeInstanceOf(RateLimitError);
      expect(error).toMatchObject({ name: 'RateLimitError', model: 'model-a', retryAfterSeconds: expected.seconds });
    } else {
      expect(error).not.toBeInstanceOf(RateLimitError);
    }
  });

  it.each(['google', 'deepseek'])('passes on a 2xx body from %s that is not JSON with the parser error', async (id) => {
    const error = await rejection(id, { text: 'not json' });
    expect(error).toBeInstanceOf(SyntaxError);
  });

  it.each(['google', 'deepseek', 'builtin'])(
    'gives up on %s when it takes the request and never answers',
    async (providerId) => {
      configureProviders({ replyTimeoutMs: 250 });
      try {
        const error = await rejection(providerId, hang);
        expect(error).toBeInstanceOf(ProviderTimeoutError);
        expect(error).toMatchObject({ name: 'ProviderTimeoutError', seconds: 1 });
      } finally {
        configureProviders({ replyTimeoutMs: PROVIDER_REPLY_TIMEOUT_MS });
      }
    },
  );

  it('refuses an unknown provider id', () => {
    expect(() => getProvider('openai')).toThrow('Unknown AI provider: openai');
  });
});
