// DeepSeek's chat completions, called from the web view with the user's own key.
import { deepseekRetrySeconds } from '../rateLimit';
import type { AiProvider, ProviderMessage, ProviderReply, ToolDefinition } from '../types';
import { convertChatMessages, convertChatTools, parseChoice, type ChatMessage } from './chatCompletions';
import { postToProvider, type ProviderEndpoint } from './providerRequest';
import { providerSettings } from './settings';

export { parseChoice };
export const convertTools = convertChatTools;

const DEEPSEEK: ProviderEndpoint = {
  name: 'DeepSeek',
  retrySeconds: (_error, message) => deepseekRetrySeconds(message),
};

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
  const data = await postToProvider<{ choices?: unknown[] }>(
    DEEPSEEK,
    `${providerSettings().deepseekApiUrl}/chat/completions`,
    { Authorization: `Bearer ${apiKey}` },
    body,
    model,
  );
  if (!Array.isArray(data.choices) || data.choices.length === 0) throw new Error('DeepSeek returned no choices');
  return parseChoice(data.choices[0]);
}

export const deepseek: AiProvider = { id: 'deepseek', name: 'DeepSeek', chat };
