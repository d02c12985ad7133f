// The assistant's turn engine: asks the model, runs the tools it calls in rounds, feeds the
// results back, and pauses before destructive rounds when the user wants to confirm them.
import { buildConfirmationMessage } from './confirmation';
import { trimContext } from './contextTrim';
import { getProvider } from './providers';
import { RateLimitError } from './rateLimit';
import { buildSystemPrompt } from './systemPrompt';
import { executeTool } from './tools/executeTool';
import { TOOL_TABLE, isDestructiveTool } from './tools/toolTable';
import type {
  AiProvider,
  AssistantContext,
  FunctionResponse,
  PendingConfirmation,
  ProviderMessage,
  ProviderReply,
  ToolCallRecord,
  ToolProgress,
  Translate,
  TurnResult,
} from './types';

export const TOOL_ROUND_LIMIT = 25;
export const MAX_ACTIONS_TEXT =
  "I've reached the maximum number of actions I can take in a single turn. Please let me know if you'd like me to continue.";
const CONNECTION_TEST_MESSAGE = 'Hello! Reply with just "OK" to confirm the connection works.';
const CONNECTION_TEST_PROMPT = 'You are a helpful assistant. Reply briefly.';

export interface TurnOptions {
  messages: Array<Pick<ProviderMessage, 'role' | 'content'>>;
  providerId: string;
  model: string;
  apiKey: string;
  ctx: AssistantContext;
  confirmDestructive: boolean;
  onToolProgress?: (progress: ToolProgress) => void;
  t?: Translate;
}

export interface ConfirmedOptions {
  messages: Array<Pick<ProviderMessage, 'role' | 'content'>>;
  pendingConfirmation: PendingConfirmation;
  providerId: string;
  model: string;
  apiKey: string;
  ctx: AssistantContext;
}

/**
 * Only the text of earlier messages is sent, never their tool calls or results. A message with no
 * text (a rate-limit notice, an empty model reply) tells the model nothing and some providers
 * refuse it, so it is left out.
 */
function textHistory(messages: TurnOptions['messages']): ProviderMessage[] {
  return messages
    .filter((m) => m.role !== 'system' && m.content.trim() !== '')
    .map((m) => ({ role: m.role, content: m.content }));
}

async function ask(
  provider: AiProvider,
  history: ProviderMessage[],
  systemPrompt: string,
  options: { apiKey: string; model: string },
): Promise<ProviderReply> {
  return provider.chat(history, [...TOOL_TABLE], systemPrompt, options.apiKey, options.model);
}

export async function runAssistantTurn(options: TurnOptions): Promise<TurnResult> {
  const { ctx, onToolProgress } = options;
  const provider = getProvider(options.providerId);
  const systemPrompt = buildSystemPrompt(ctx);
  const records: ToolCallRecord[] = [];
  let history = trimContext(systemPrompt, textHistory(options.messages));
  let reply = await ask(provider, history, systemPrompt, options);

  for (let round = 0; reply.type === 'function_call' && round < TOOL_ROUND_LIMIT; round++) {
    const calls = reply.functionCalls;
    const destructive = calls.filter((c) => isDestructiveTool(c.name));
    if (options.confirmDestructive && destructive.length > 0) {
      const { text, description } = buildConfirmationMessage(destructive, ctx, options.t);
      const first = destructive[0]!;
      return {
        content: text,
        toolCalls: records,
        pendingConfirmation: {
          toolName: first.name,
          args: first.args,
          description,
          rawProviderParts: reply.rawProviderParts,
          allCalls: calls,
        },
      };
    }
    const responses: FunctionResponse[] = [];
    for (const call of calls) {
      onToolProgress?.({ toolName: call.name, status: 'running' });
      const outcome = await executeTool(call.name, call.args, ctx);
      onToolProgress?.({ toolName: call.name, status: outcome.success ? 'done' : 'error' });
      records.push({ toolName: call.name, args: call.args, result: outcome.result, success: outcome.success });
      responses.push({ name: call.name, result: outcome.result });
    }
    history = trimContext(systemPrompt, [
      ...history,
      { role: 'assistant', content: '', functionCalls: calls, rawProviderParts: reply.rawProviderParts },
      { role: 'user', content: '', functionResponses: responses },
    ]);
    reply = await ask(provider, history, systemPrompt, options);
  }

  if (reply.type === 'function_call') return { content: MAX_ACTIONS_TEXT, toolCalls: records };
  return { content: reply.content, toolCalls: records };
}

/** Runs the round a turn paused on, then lets the model answer once; a further round is not run. */
export async function executeConfirmedTools(options: ConfirmedOptions): Promise<TurnResult> {
  const { pendingConfirmation: pending, ctx } = options;
  const provider = getProvider(options.providerId);
  const calls = pending.allCalls ?? [{ name: pending.toolName, args: pending.args }];
  const records: ToolCallRecord[] = [];
  const responses: FunctionResponse[] = [];
  for (const call of calls) {
    const outcome = await executeTool(call.name, call.args, ctx);
    records.push({ toolName: call.name, args: call.args, result: outcome.result, success: outcome.success });
    responses.push({ name: call.name, result: outcome.result });
  }
  const callMessage: ProviderMessage = { role: 'assistant', content: '', functionCalls: calls };
  if (pending.rawProviderParts) callMessage.rawProviderParts = pending.rawProviderParts;
  const history: ProviderMessage[] = [
    ...textHistory(options.messages),
    callMessage,
    { role: 'user', content: '', functionResponses: responses },
  ];
  const reply = await ask(provider, history, buildSystemPrompt(ctx), options);
  if (reply.type === 'text') return { content: reply.content, toolCalls: records };
  // No further round runs after a confirmed one; the results say what was done.
  const results = records.map((r) => r.result).join('. ');
  const head = records.every((r) => r.success) ? 'Done! ' : 'Some actions failed: ';
  return { content: `${head}${results}`, toolCalls: records };
}

export async function testAiConnection(
  providerId: string,
  apiKey: string,
  model: string,
): Promise<{ success: true } | { success: false; error: string }> {
  try {
    const reply = await getProvider(providerId).chat(
      [{ role: 'user', content: CONNECTION_TEST_MESSAGE }],
      [],
      CONNECTION_TEST_PROMPT,
      apiKey,
      model,
    );
    return reply.type === 'text' && reply.content !== ''
      ? { success: true }
      : { success: false, error: 'Unexpected response format' };
  } catch (error) {
    if (error instanceof RateLimitError) {
      const seconds = error.retryAfterSeconds;
      return {
        success: false,
        error:
          seconds !== null && seconds > 0
            ? `Rate limit exceeded for ${model}. Try again in ${seconds}s.`
            : `Rate limit exceeded for ${model}. Try a different model.`,
      };
    }
    return { success: false, error: (error instanceof Error && error.message) || 'Unknown error' };
  }
}
