// The chat-completions shape shared by the DeepSeek adapter and the service's built-in endpoint.
import type { FunctionCall, ProviderMessage, ProviderReply, ToolDefinition } from '../types';

export interface ChatToolCall {
  id: string;
  type: 'function';
  function: { name: string; arguments: string };
}

export type ChatMessage =
  | { role: 'system' | 'user'; content: string }
  | { role: 'assistant'; content: string | null; reasoning_content?: unknown; tool_calls?: unknown[] }
  | { role: 'tool'; content: string; tool_call_id: string };

export interface ChatTool {
  type: 'function';
  function: {
    name: string;
    description: string;
    parameters: { type: 'object'; properties: Record<string, unknown>; required?: string[] };
  };
}

/** What a reply keeps for the next request of the turn. */
interface RawPart {
  reasoning_content?: unknown;
  tool_calls?: unknown[];
}

function firstRawPart(message: ProviderMessage): RawPart | undefined {
  const part = message.rawProviderParts?.[0];
  return typeof part === 'object' && part !== null ? (part as RawPart) : undefined;
}

function callId(call: unknown, index: number): string {
  const id = typeof call === 'object' && call !== null ? (call as { id?: unknown }).id : undefined;
  return typeof id === 'string' && id ? id : `call_${index}`;
}

/** The neutral history as chat-completions messages, without any system message. */
export function convertChatMessages(messages: ProviderMessage[]): ChatMessage[] {
  const out: ChatMessage[] = [];
  // Results answer the calls of the message converted just before them, position by position.
  let previousCalls: unknown[] = [];
  for (const message of messages) {
    if (message.role === 'system') continue;
    const raw = firstRawPart(message);
    if (message.functionCalls && message.functionCalls.length > 0) {
      const toolCalls: unknown[] =
        Array.isArray(raw?.tool_calls) && raw.tool_calls.length > 0
          ? raw.tool_calls
          : message.functionCalls.map((call, i): ChatToolCall => ({
              id: `call_${i}`,
              type: 'function',
              function: { name: call.name, arguments: JSON.stringify(call.args) },
            }));
      const converted: ChatMessage = { role: 'assistant', content: message.content || null };
      if (raw?.reasoning_content != null) converted.reasoning_content = raw.reasoning_content;
      converted.tool_calls = toolCalls;
      out.push(converted);
      previousCalls = toolCalls;
      continue;
    }
    if (message.functionResponses && message.functionResponses.length > 0) {
      const answered = previousCalls;
      message.functionResponses.forEach((response, i) => {
        out.push({
          role: 'tool',
          content: response.result,
          tool_call_id: i < answered.length ? callId(answered[i], i) : `call_${i}`,
        });
      });
      previousCalls = [];
      continue;
    }
    if (message.role === 'assistant') {
      const converted: ChatMessage = { role: 'assistant', content: message.content };
      if (raw?.reasoning_content != null) converted.reasoning_content = raw.reasoning_content;
      out.push(converted);
    } else {
      out.push({ role: 'user', content: message.content });
    }
    previousCalls = [];
  }
  return out;
}

export function convertChatTools(tools: ToolDefinition[]): ChatTool[] {
  return tools.map((tool) => ({
    type: 'function',
    function: {
      name: tool.name,
      description: tool.description,
      parameters: {
        type: 'object',
        properties: tool.parameters.properties,
        ...(tool.parameters.required && tool.parameters.required.length > 0
          ? { required: tool.parameters.required }
          : {}),
      },
    },
  }));
}

/**
 * The arguments text of a call as an object. A text that is no JSON object gives empty arguments:
 * the tool then reports the parameters it misses, and the model can call it again.
 */
function readArguments(name: string, value: unknown): FunctionCall {
  if (typeof value === 'object' && value !== null && !Array.isArray(value))
    return { name, args: value as Record<string, unknown> };
  try {
    const parsed: unknown = JSON.parse(String(value));
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed))
      return { name, args: parsed as Record<string, unknown> };
  } catch {
    // Not JSON: empty arguments, as below.
  }
  return { name, args: {} };
}

/** The chosen choice of a chat-completions reply. */
export function parseChoice(choice: unknown): ProviderReply {
  const message = ((choice as { message?: unknown } | null)?.message ?? {}) as {
    content?: unknown;
    reasoning_content?: unknown;
    tool_calls?: unknown;
  };
  const raw: RawPart = {};
  if (message.reasoning_content != null) raw.reasoning_content = message.reasoning_content;
  if (message.tool_calls != null) raw.tool_calls = message.tool_calls as unknown[];
  if (Array.isArray(message.tool_calls) && message.tool_calls.length > 0) {
    const functionCalls = message.tool_calls.map((call) => {
      const fn = ((call as { function?: unknown } | null)?.function ?? {}) as { name?: unknown; arguments?: unknown };
      return readArguments(String(fn.name ?? ''), fn.arguments);
    });
    return { type: 'function_call', functionCalls, rawProviderParts: [raw] };
  }
  const content = typeof message.content === 'string' ? message.content : '';
  return raw.reasoning_content != null ? { type: 'text', content, rawProviderParts: [raw] } : { type: 'text', content };
}
