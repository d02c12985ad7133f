// Test support: what DeepSeek's chat completions refuse, with its own error bodies (the OpenAI
// error shape: message, type, param, code), so that the stand-in fails where the real API fails.

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const ROLES = ['system', 'user', 'assistant', 'tool'];
const FUNCTION_NAME = /^[a-zA-Z0-9_-]{1,64}$/;

const failure = (status, message, type = 'invalid_request_error') => ({
  status,
  body: { error: { message, type, param: null, code: 'invalid_request_error' } },
});

const unreadable = (message) => failure(422, `Failed to deserialize the JSON body into the target type: ${message}`);

function checkMessages(messages) {
  if (!Array.isArray(messages)) return unreadable('missing field `messages`');
  if (messages.length === 0) return failure(400, 'Empty input messages');
  for (const [i, message] of messages.entries()) {
    if (!isObject(message) || !ROLES.includes(message.role))
      return unreadable(
        `messages[${i}]: unknown variant \`${String(message?.role)}\`, expected one of \`system\`, \`user\`, \`assistant\`, \`tool\``,
      );
    const hasCalls = Array.isArray(message.tool_calls) && message.tool_calls.length > 0;
    if (message.role === 'assistant') {
      if (message.content !== null && message.content !== undefined && typeof message.content !== 'string')
        return unreadable(`messages[${i}].content: invalid type, expected a string`);
      if ((message.content === null || message.content === undefined) && !hasCalls)
        return failure(400, `Invalid assistant message: content or tool_calls must be set`);
    } else if (typeof message.content !== 'string') {
      return unreadable(`messages[${i}]: missing field \`content\``);
    }
    if (message.role === 'tool' && typeof message.tool_call_id !== 'string')
      return unreadable(`messages[${i}]: missing field \`tool_call_id\``);
    if (hasCalls)
      for (const [j, call] of message.tool_calls.entries()) {
        if (!isObject(call) || typeof call.id !== 'string' || call.type !== 'function' || !isObject(call.function))
          return unreadable(`messages[${i}].tool_calls[${j}]: missing field \`id\`, \`type\` or \`function\``);
        if (typeof call.function.arguments !== 'string')
          return unreadable(`messages[${i}].tool_calls[${j}].function.arguments: invalid type, expected a string`);
      }
  }
  // Every call is answered by the tool messages right behind it, and a tool message answers a call.
  for (let i = 0; i < messages.length; i++) {
    const message = messages[i];
    if (message.role === 'tool')
      return failure(400, "Messages with role 'tool' must be a response to a preceding message with 'tool_calls'");
    if (message.role !== 'assistant' || !Array.isArray(message.tool_calls) || message.tool_calls.length === 0) continue;
    const open = new Set(message.tool_calls.map((c) => c.id));
    while (i + 1 < messages.length && messages[i + 1].role === 'tool') {
      i++;
      if (!open.delete(messages[i].tool_call_id))
        return failure(400, "Messages with role 'tool' must be a response to a preceding message with 'tool_calls'");
    }
    if (open.size > 0)
      return failure(
        400,
        "An assistant message with 'tool_calls' must be followed by tool messages responding to each 'tool_call_id'. (insufficient tool messages following tool_calls message)",
      );
  }
  return null;
}

function checkTools(tools, toolChoice) {
  if (tools === undefined) {
    if (toolChoice !== undefined && toolChoice !== 'none')
      return failure(400, 'tool_choice is set but no tools are given');
    return null;
  }
  if (!Array.isArray(tools)) return unreadable('tools: invalid type, expected a sequence');
  if (tools.length > 128) return failure(400, 'Too many tools: at most 128 are supported');
  for (const [i, tool] of tools.entries()) {
    if (!isObject(tool) || tool.type !== 'function' || !isObject(tool.function))
      return unreadable(`tools[${i}]: expected {"type": "function", "function": {...}}`);
    if (typeof tool.function.name !== 'string' || !FUNCTION_NAME.test(tool.function.name))
      return failure(
        400,
        `Invalid 'tools[${i}].function.name': string does not match pattern '^[a-zA-Z0-9_-]{1,64}$'.`,
      );
    const parameters = tool.function.parameters;
    if (parameters !== undefined && !(isObject(parameters) && parameters.type === 'object'))
      return failure(
        400,
        `Invalid schema for function '${tool.function.name}': schema must be a JSON Schema of 'type: "object"'.`,
      );
  }
  if (toolChoice !== undefined && !['auto', 'none', 'required'].includes(toolChoice) && !isObject(toolChoice))
    return unreadable(`tool_choice: unknown variant \`${String(toolChoice)}\``);
  return null;
}

// The models that think before they answer: V4 by default, and the reasoner.
const isThinking = (model) => typeof model === 'string' && /^deepseek-(v4|reasoner)/.test(model);

/**
 * A thinking model's reasoning behind its tool calls must come back, with every assistant
 * message between the same two user messages, for as long as the conversation is sent.
 */
function checkReasoning(body) {
  if (!isThinking(body.model)) return null;
  let segment = [];
  const broken = (part) =>
    part.some((m) => Array.isArray(m.tool_calls) && m.tool_calls.length > 0) &&
    part.some((m) => m.role === 'assistant' && typeof m.reasoning_content !== 'string');
  for (const message of [...body.messages, { role: 'user' }]) {
    if (message.role === 'user') {
      if (broken(segment))
        return failure(400, 'The `reasoning_content` in the thinking mode must be passed back to the API.');
      segment = [];
    } else segment.push(message);
  }
  return null;
}

/** A thinking model's reply always carries its reasoning; a scripted one without gets some. */
export function asAnswered(answer, requestText) {
  let model;
  try {
    model = JSON.parse(requestText)?.model;
  } catch {
    return answer;
  }
  const message = answer.body?.choices?.[0]?.message;
  if (!isThinking(model) || !message || typeof message.reasoning_content === 'string') return answer;
  const [first, ...rest] = answer.body.choices;
  return {
    ...answer,
    body: {
      ...answer.body,
      choices: [{ ...first, message: { ...message, reasoning_content: 'Thinking it over.' } }, ...rest],
    },
  };
}

/** DeepSeek's refusal of a chat-completions request, or null when it takes it. */
export function chatRefusal({ headers, text }) {
  const authorization = headers.authorization ?? '';
  const key = /^Bearer (.+)$/.exec(authorization)?.[1]?.trim();
  if (!key) return failure(401, 'Authentication Fails, Your api key: **** is invalid', 'authentication_error');
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    return failure(400, 'Invalid request body format: the body is not JSON');
  }
  if (!isObject(body)) return failure(400, 'Invalid request body format: expected an object');
  if (typeof body.model !== 'string' || body.model === '') return unreadable('missing field `model`');
  return checkMessages(body.messages) ?? checkTools(body.tools, body.tool_choice) ?? checkReasoning(body);
}
