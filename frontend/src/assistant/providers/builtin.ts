// The workspace service's own assistant endpoint: chat completions metered in credits, no user key.
import { builtinFailure } from '../rateLimit';
import type { AiProvider, ProviderMessage, ProviderReply, ToolDefinition } from '../types';
import { convertChatMessages, convertChatTools, parseChoice, type ChatMessage } from './chatCompletions';
import { withinReplyLimit } from './replyLimit';
import { serviceClient } from './settings';

export { parseChoice };
export const convertTools = convertChatTools;

/** Without a system message: the prompt travels in `system_prompt`. */
export function convertMessages(messages: ProviderMessage[]): ChatMessage[] {
  return convertChatMessages(messages);
}

export async function chat(
  messages: ProviderMessage[],
  tools: ToolDefinition[],
  systemPrompt: string,
  _apiKey: string,
  model: string,
): Promise<ProviderReply> {
  const client = await serviceClient();
  let reply: { response?: { choices?: unknown[] } };
  try {
    // The service client takes no abort signal: past the limit its request is left to finish unread.
    reply = await withinReplyLimit(() =>
      client.aiChat({
        model,
        messages: convertMessages(messages),
        ...(tools.length > 0 ? { tools: convertTools(tools) } : {}),
        system_prompt: systemPrompt,
      }),
    );
  } catch (error) {
    throw builtinFailure(error, model);
  }
  const choice = reply?.response?.choices?.[0];
  if (choice === undefined) throw new Error('No choices in response');
  return parseChoice(choice);
}

export const builtin: AiProvider = { id: 'builtin', name: 'Instance-provided', chat };
