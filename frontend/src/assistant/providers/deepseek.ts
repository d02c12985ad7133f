// DeepSeek's chat completions, called from the web view with the user's own key.
import { RateLimitError, deepseekRetrySeconds } from '../rateLimit';
import type { AiProvider, ProviderMessage, ProviderReply, ToolDefinition } from '../types';
import { convertChatMessages, convertChatTools, parseChoice, type ChatMessage } from './chatCompletions';
import { withinReplyLimit } from './replyLimit';
import { errorBody, providerSettings } from './settings';

export { parseChoice };
export const convertTools = convertChatTools;

export function convertMessages(messages: ProviderMessage[], systemPrompt: string): ChatMessage[] {
  return [{ role: 'system', content: systemPrompt }, ...convertChatMessages(messages)];
}

export async function chat(
  messages: ProviderMessage[],
  tools: ToolDefinition[],
  systemPrompt: string,
  apiKey: string,
  model: string,
): Promise<ProviderReply> {
  const body: Record<string, unknown> = { model, messages: convertMessages(messages, systemPrompt) };
  if (tools.length > 0) {
    body.tools = convertTools(tools);
    body.tool_choice = 'auto';
  }
  const data = await withinReplyLimit(async (signal) => {
    const response = await fetch(`${providerSettings().deepseekApiUrl}/chat/completions`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${apiKey}` },
      body: JSON.stringify(body),
      signal,
    });
    if (!response.ok) {
      const error = await errorBody(response);
      const message = error.message ?? `HTTP ${response.status}`;
      if (response.status === 429) throw new RateLimitError(message, model, deepseekRetrySeconds(message));
      throw new Error(`DeepSeek API error: ${message}`);
    }
    return (await response.json()) as { error?: { message?: unknown }; choices?: unknown[] };
  });
  if (data.error) throw new Error(`DeepSeek API error: ${String(data.error.message ?? '')}`);
  if (!Array.isArray(data.choices) || data.choices.length === 0) throw new Error('DeepSeek returned no choices');
  return parseChoice(data.choices[0]);
}

export const deepseek: AiProvider = { id: 'deepseek', name: 'DeepSeek', chat };
