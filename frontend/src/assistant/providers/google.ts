// Google Gemini's generateContent, called from the web view with the user's own key.
import { geminiRetrySeconds } from '../rateLimit';
import type { AiProvider, FunctionCall, ProviderMessage, ProviderReply, ToolDefinition } from '../types';
import { postToProvider, type ProviderEndpoint } from './providerRequest';
import { providerSettings } from './settings';

type GeminiPart = Record<string, unknown>;

const GEMINI: ProviderEndpoint = {
  name: 'Gemini',
  retrySeconds: (error, message) => geminiRetrySeconds(error.details, message),
};

export interface GeminiContent {
  role: 'user' | 'model';
  parts: unknown[];
}

type ObjectSchema = { type: 'object'; properties: Record<string, unknown>; required?: string[] };

/**
 * Gemini's `parameters` take its OpenAPI subset, which refuses an object without properties; a
 * tool whose schema holds a free-form object goes as JSON Schema in `parametersJsonSchema`
 * instead (the two are exclusive), and a tool without parameters declares none.
 */
export interface GeminiFunctionDeclaration {
  name: string;
  description: string;
  parameters?: ObjectSchema;
  parametersJsonSchema?: ObjectSchema;
}

export function convertMessages(messages: ProviderMessage[]): GeminiContent[] {
  const out: GeminiContent[] = [];
  for (const message of messages) {
    if (message.role === 'system') continue;
    if (message.functionCalls && message.functionCalls.length > 0) {
      out.push({
        role: 'model',
        parts:
          message.rawProviderParts && message.rawProviderParts.length > 0
            ? message.rawProviderParts
            : message.functionCalls.map((call) => ({ functionCall: { name: call.name, args: call.args } })),
      });
    } else if (message.functionResponses && message.functionResponses.length > 0) {
      out.push({
        role: 'user',
        parts: message.functionResponses.map((r) => ({
          functionResponse: { name: r.name, response: { result: r.result } },
        })),
      });
    } else if (message.content !== '') {
      // Gemini refuses an empty text part, and a message with nothing in it tells the model nothing.
      out.push({ role: message.role === 'assistant' ? 'model' : 'user', parts: [{ text: message.content }] });
    }
  }
  return out;
}

/** Whether a schema stays inside Gemini's OpenAPI subset: every object has properties, every array items. */
function fitsOpenApiSubset(schema: unknown): boolean {
  if (typeof schema !== 'object' || schema === null) return true;
  const { type, properties, items } = schema as { type?: unknown; properties?: unknown; items?: unknown };
  if (type === 'object') {
    if (typeof properties !== 'object' || properties === null || Object.keys(properties).length === 0) return false;
    return Object.values(properties).every(fitsOpenApiSubset);
  }
  if (type === 'array') return typeof items === 'object' && items !== null && fitsOpenApiSubset(items);
  return true;
}

export function convertTools(tools: ToolDefinition[]): GeminiFunctionDeclaration[] {
  return tools.map((tool) => {
    const declaration: GeminiFunctionDeclaration = { name: tool.name, description: tool.description };
    const { properties, required } = tool.parameters;
    if (Object.keys(properties).length === 0) return declaration;
    const schema: ObjectSchema = {
      type: 'object',
      properties,
      ...(required && required.length > 0 ? { required } : {}),
    };
    if (fitsOpenApiSubset(schema)) declaration.parameters = schema;
    else declaration.parametersJsonSchema = schema;
    return declaration;
  });
}

/** The first candidate: its calls when it has any (all parts kept raw), else its non-thought text. */
export function parseCandidate(candidate: unknown): ProviderReply {
  const content = (candidate as { content?: { parts?: unknown } } | null)?.content;
  if (!content || !Array.isArray(content.parts)) {
    const reason = (candidate as { finishReason?: unknown } | null)?.finishReason;
    throw new Error(`Gemini returned no content${typeof reason === 'string' ? ` (finish reason: ${reason})` : ''}`);
  }
  const parts = content.parts as GeminiPart[];
  const functionCalls: FunctionCall[] = parts
    .filter((part) => typeof part?.functionCall === 'object' && part.functionCall !== null)
    .map((part) => {
      const call = part.functionCall as { name?: unknown; args?: unknown };
      const args =
        typeof call.args === 'object' && call.args !== null && !Array.isArray(call.args)
          ? (call.args as Record<string, unknown>)
          : {};
      return { name: String(call.name ?? ''), args };
    });
  if (functionCalls.length > 0) return { type: 'function_call', functionCalls, rawProviderParts: parts };
  const text = parts
    .filter((part) => typeof part?.text === 'string' && part.thought !== true)
    .map((part) => part.text as string)
    .join('');
  return { type: 'text', content: text };
}

export async function chat(
  messages: ProviderMessage[],
  tools: ToolDefinition[],
  systemPrompt: string,
  apiKey: string,
  model: string,
): Promise<ProviderReply> {
  const body: Record<string, unknown> = {
    contents: convertMessages(messages),
    systemInstruction: { parts: [{ text: systemPrompt }] },
  };
  if (tools.length > 0) {
    body.tools = [{ functionDeclarations: convertTools(tools) }];
    body.toolConfig = { functionCallingConfig: { mode: 'AUTO' } };
  }
  const url = `${providerSettings().geminiApiUrl}/v1beta/models/${encodeURIComponent(model)}:generateContent`;
  // The key goes in the header the service documents, never in the address: addresses end up in
  // proxies' and servers' logs.
  const data = await postToProvider<{ candidates?: unknown[] }>(GEMINI, url, { 'x-goog-api-key': apiKey }, body, model);
  if (!Array.isArray(data.candidates) || data.candidates.length === 0) throw new Error('Gemini returned no candidates');
  return parseCandidate(data.candidates[0]);
}

export const google: AiProvider = { id: 'google', name: 'Google Gemini', chat };
