// The stand-in providers refuse what the real services refuse, with their error bodies.
import { describe, expect, it } from 'vitest';
import { chatRefusal } from './chatRules.mjs';
import { geminiRefusal } from './geminiRules.mjs';

const user = (text: string) => ({ role: 'user', parts: [{ text }] });
const model = (...parts: unknown[]) => ({ role: 'model', parts });
const call = (name: string, extra: Record<string, unknown> = {}) => ({ functionCall: { name, args: {} }, ...extra });
const answer = (name: string) => ({ functionResponse: { name, response: { result: 'ok' } } });
const declare = (declaration: Record<string, unknown>) => ({
  contents: [user('Hi')],
  tools: [{ functionDeclarations: [{ name: 'list_pages', description: 'List.', ...declaration }] }],
});

function askGemini(body: unknown, { key = 'AIza-k', modelId = 'gemini-2.5-flash' } = {}) {
  return geminiRefusal({
    path: `/v1beta/models/${modelId}:generateContent`,
    query: new URLSearchParams(key ? { key } : {}),
    headers: {},
    text: JSON.stringify(body),
  });
}

describe('the Gemini stand-in', () => {
  it.each<[string, unknown, string]>([
    [
      'a declaration with an empty object schema',
      declare({ parameters: { type: 'object', properties: {} } }),
      '* GenerateContentRequest.tools[0].function_declarations[0].parameters.properties: should be non-empty for OBJECT type\n',
    ],
    [
      'a free-form object nested in a schema',
      declare({
        parameters: {
          type: 'object',
          properties: { cells: { type: 'object', description: 'Cells' }, ids: { type: 'array', description: 'x' } },
        },
      }),
      '* GenerateContentRequest.tools[0].function_declarations[0].parameters.properties[cells].properties: should be non-empty for OBJECT type\n' +
        '* GenerateContentRequest.tools[0].function_declarations[0].parameters.properties[ids].items: missing field.\n',
    ],
    [
      'a field the declaration does not have',
      declare({ destructive: true }),
      `Invalid JSON payload received. Unknown name "destructive" at 'tools[0].function_declarations[0]': Cannot find field.`,
    ],
    [
      'an empty text part',
      { contents: [user('Hi'), model({ text: '' }), user('Again')] },
      "* GenerateContentRequest.contents[1].parts[0].data: required oneof field 'data' must have one initialized field\n",
    ],
    [
      'a function call behind a model text',
      { contents: [user('Hi'), model({ text: 'Sure.' }), model(call('list_pages'))] },
      'Please ensure that function call turn comes immediately after a user turn or after a function response turn.',
    ],
    [
      'fewer responses than calls',
      { contents: [user('Hi'), model(call('a'), call('b')), { role: 'user', parts: [answer('a')] }] },
      'Please ensure that the number of function response parts is equal to the number of function call parts of the function call turn.',
    ],
    ['no contents', { contents: [] }, '* GenerateContentRequest.contents: contents is not specified\n'],
  ])('refuses %s with 400 INVALID_ARGUMENT', (_name, body, message) => {
    expect(askGemini(body)).toEqual({
      status: 400,
      body: { error: { code: 400, message, status: 'INVALID_ARGUMENT' } },
    });
  });

  it('refuses a call of the current turn that lost its thought signature, on the models that sign', () => {
    const body = { contents: [user('Hi'), model(call('list_pages')), { role: 'user', parts: [answer('list_pages')] }] };
    expect(askGemini(body, { modelId: 'gemini-3.1-flash-lite' })?.body).toMatchObject({
      error: { message: expect.stringMatching(/^Function call is missing a thought_signature/) },
    });
    expect(askGemini(body, { modelId: 'gemini-2.5-flash' })).toBeNull();
    const signed = { contents: [user('Hi'), model(call('list_pages', { thoughtSignature: 's' })), body.contents[2]] };
    expect(askGemini(signed, { modelId: 'gemini-3.1-flash-lite' })).toBeNull();
  });

  it('refuses a request without a key as an unregistered caller', () => {
    expect(askGemini({ contents: [user('Hi')] }, { key: '' })).toMatchObject({
      status: 403,
      body: { error: { code: 403, status: 'PERMISSION_DENIED' } },
    });
  });

  it('takes declarations without parameters, in its schema subset, or in JSON Schema', () => {
    const body = {
      contents: [user('Hi'), model(call('list_pages')), { role: 'user', parts: [answer('list_pages')] }],
      systemInstruction: { parts: [{ text: 'Be brief.' }] },
      tools: [
        {
          functionDeclarations: [
            { name: 'list_pages', description: 'List.' },
            {
              name: 'delete_page',
              description: 'Delete.',
              parameters: { type: 'object', properties: { page_id: { type: 'string' } }, required: ['page_id'] },
            },
            {
              name: 'add_database_row',
              description: 'Add.',
              parametersJsonSchema: { type: 'object', properties: { cells: { type: 'object', description: 'Cells' } } },
            },
          ],
        },
      ],
      toolConfig: { functionCallingConfig: { mode: 'AUTO' } },
    };
    expect(askGemini(body)).toBeNull();
  });
});

describe('the DeepSeek stand-in', () => {
  const ask = (body: unknown, authorization = 'Bearer sk-1') =>
    chatRefusal({ headers: { authorization }, text: JSON.stringify(body) });
  const calls = {
    role: 'assistant',
    content: null,
    tool_calls: [{ id: 'c1', type: 'function', function: { name: 'list_pages', arguments: '{}' } }],
  };

  it.each<[string, unknown, number, string]>([
    [
      'calls left without results',
      { model: 'deepseek-chat', messages: [{ role: 'user', content: 'Hi' }, calls, { role: 'user', content: 'And?' }] },
      400,
      "An assistant message with 'tool_calls' must be followed by tool messages responding to each 'tool_call_id'. (insufficient tool messages following tool_calls message)",
    ],
    [
      'a result of no call',
      {
        model: 'deepseek-chat',
        messages: [
          { role: 'user', content: 'Hi' },
          { role: 'tool', content: 'x', tool_call_id: 'c9' },
        ],
      },
      400,
      "Messages with role 'tool' must be a response to a preceding message with 'tool_calls'",
    ],
    [
      'a tool whose parameters are not an object schema',
      {
        model: 'deepseek-chat',
        messages: [{ role: 'user', content: 'Hi' }],
        tools: [{ type: 'function', function: { name: 'x', parameters: { type: 'string' } } }],
      },
      400,
      `Invalid schema for function 'x': schema must be a JSON Schema of 'type: "object"'.`,
    ],
  ])('refuses %s', (_name, body, status, message) => {
    expect(ask(body)).toEqual({
      status,
      body: { error: { message, type: 'invalid_request_error', param: null, code: 'invalid_request_error' } },
    });
  });

  it('refuses tool calls of a thinking model sent back without their reasoning', () => {
    const turn = (model: string, call: Record<string, unknown>) => ({
      model,
      messages: [{ role: 'user', content: 'Hi' }, call, { role: 'tool', content: '[]', tool_call_id: 'c1' }],
    });
    expect(ask(turn('deepseek-v4-flash', calls))).toEqual({
      status: 400,
      body: {
        error: {
          message: 'The `reasoning_content` in the thinking mode must be passed back to the API.',
          type: 'invalid_request_error',
          param: null,
          code: 'invalid_request_error',
        },
      },
    });
    expect(ask(turn('deepseek-v4-flash', { ...calls, reasoning_content: 'Look first.' }))).toBeNull();
    expect(ask(turn('deepseek-chat', calls))).toBeNull();
  });

  it('refuses a request without a bearer key', () => {
    expect(ask({ model: 'deepseek-chat', messages: [{ role: 'user', content: 'Hi' }] }, '')).toMatchObject({
      status: 401,
      body: { error: { type: 'authentication_error' } },
    });
  });

  it('takes calls answered by their ids and tools without parameters', () => {
    const body = {
      model: 'deepseek-chat',
      messages: [
        { role: 'system', content: 'p' },
        { role: 'user', content: 'Hi' },
        calls,
        { role: 'tool', content: '[]', tool_call_id: 'c1' },
      ],
      tools: [
        {
          type: 'function',
          function: { name: 'list_pages', description: 'List.', parameters: { type: 'object', properties: {} } },
        },
      ],
      tool_choice: 'auto',
    };
    expect(ask(body)).toBeNull();
  });
});
