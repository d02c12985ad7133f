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
  FunctionCall,
  FunctionResponse,
  PendingConfirmation,
  ProviderMessage,
  ProviderReply,
  ToolCallRecord,
  ToolOutcome,
  ToolProgress,
  Translate,
  TurnResult,
} from './types';

export const TOOL_ROUND_LIMIT = 25;
export const MAX_ACTIONS_TEXT =
  "I've reached the maximum number of actions I can take in a single turn. Please let me know if you'd like me to continue.";
const CONNECTION_TEST_MESSAGE = 'Hello! Reply with just "OK" to confirm the connection works.';
const CONNECTION_TEST_PROMPT = 'You are a helpful assistant. Reply briefly.';
const CHANGES_BEFORE_ERROR = 'Before this error, these actions were completed:';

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
  t?: Translate;
}

/** Only the text of earlier messages is sent, never their tool calls or results. */
function textHistory(messages: TurnOptions['messages']): ProviderMessage[] {
  return messages.filter((m) => m.role !== 'system').map((m) => ({ role: m.role, content: m.content }));
}

/** A call whose arguments could not be read is answered with a failure, never run with defaults. */
async function runCall(call: FunctionCall, ctx: AssistantContext): Promise<ToolOutcome> {
  if (call.argumentsError !== undefined) {
    return {
      success: false,
      result: `Tool "${call.name}" was not run: its arguments could not be read as JSON (${call.argumentsError}). Call it again with valid arguments.`,
    };
  }
  return executeTool(call.name, call.args, ctx);
}

const READ_ONLY_TOOLS = new Set([
  'list_pages',
  'search_pages',
  'navigate_to_page',
  'get_page_content',
  'get_database',
  'get_content_format_help',
  'get_database_help',
  'get_chart_help',
]);

function changeLine(record: ToolCallRecord): string {
  let text = record.result;
  try {
    const parsed: unknown = JSON.parse(record.result);
    const message = (parsed as { message?: unknown } | null)?.message;
    if (typeof message === 'string') text = message;
  } catch {
    // A sentence already.
  }
  return `- ${record.toolName}: ${text.length > 300 ? `${text.slice(0, 300)}…` : text}`;
}

/** The provider's failure, telling which changes the tools of this turn already made. */
function interrupted(error: unknown, records: ToolCallRecord[], t?: Translate): unknown {
  const changes = records.filter((r) => r.success && !READ_ONLY_TOOLS.has(r.toolName));
  if (changes.length === 0) return error;
  const original = error instanceof Error ? error.message : String(error);
  const message = `${original}\n\n${t ? t('ai.changesBeforeError') : CHANGES_BEFORE_ERROR}\n${changes.map(changeLine).join('\n')}`;
  const carried =
    error instanceof RateLimitError
      ? new RateLimitError(message, error.model, error.retryAfterSeconds)
      : new Error(message, { cause: error });
  return Object.assign(carried, { toolCalls: records });
}

/** The tool calls that ran before a turn failed, when the failure carries them. */
export function toolCallsOf(error: unknown): ToolCallRecord[] {
  const calls = (error as { toolCalls?: unknown } | null)?.toolCalls;
  return Array.isArray(calls) ? (calls as ToolCallRecord[]) : [];
}

async function ask(
  provider: AiProvider,
  history: ProviderMessage[],
  systemPrompt: string,
  options: { apiKey: string; model: string; t?: Translate },
  records: ToolCallRecord[],
): Promise<ProviderReply> {
  try {
    return await provider.chat(history, [...TOOL_TABLE], systemPrompt, options.apiKey, options.model);
  } catch (error) {
    throw interrupted(error, records, options.t);
  }
}

export async function runAssistantTurn(options: TurnOptions): Promise<TurnResult> {
  const { ctx, onToolProgress } = options;
  const provider = getProvider(options.providerId);
  const systemPrompt = buildSystemPrompt(ctx);
  const records: ToolCallRecord[] = [];
  let history = trimContext(systemPrompt, textHistory(options.messages));
  let reply = await ask(provider, history, systemPrompt, options, records);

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
      const outcome = await runCall(call, ctx);
      onToolProgress?.({ toolName: call.name, status: outcome.success ? 'done' : 'error' });
      records.push({ toolName: call.name, args: call.args, result: outcome.result, success: outcome.success });
      responses.push({ name: call.name, result: outcome.result });
    }
    history = trimContext(systemPrompt, [
      ...history,
      { role: 'assistant', content: '', functionCalls: calls, rawProviderParts: reply.rawProviderParts },
      { role: 'user', content: '', functionResponses: responses },
    ]);
    reply = await ask(provider, history, systemPrompt, options, records);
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
    const outcome = await runCall(call, ctx);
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
  const reply = await ask(provider, history, buildSystemPrompt(ctx), options, records);
  if (reply.type === 'text') return { content: reply.content, toolCalls: records };
  // The model wants to go on; saying "Done!" here would hide that its next steps never ran.
  const results = records.map((r) => r.result).join('. ');
  const next = [...new Set(reply.functionCalls.map((c) => c.name))].join(', ');
  const head = records.every((r) => r.success)
    ? `The confirmed actions ran: ${results}.`
    : `Some actions failed: ${results}.`;
  return {
    content: `${head} The next steps I asked for (${next}) were not run; send a message if you'd like me to continue.`,
    toolCalls: records,
  };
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
