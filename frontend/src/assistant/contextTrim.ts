// Keeps the history sent per provider call within a character budget (UTF-16 code units).
import type { ProviderMessage } from './types';

export const CONTEXT_CHAR_BUDGET = 120_000;
export const TOOL_RESULT_TRIM_THRESHOLD = 15_000;
const TRIMMED_RESULT_KEEPS = 200;
const KEPT_LAST_EXCHANGES = 2;
export const TRIM_NOTICE =
  '[Earlier conversation history was trimmed to save space. Continue from the most recent context.]';

/** A tool-call message with the message after it (its results); every other message alone. */
export function groupExchanges(history: ProviderMessage[]): ProviderMessage[][] {
  const exchanges: ProviderMessage[][] = [];
  for (let i = 0; i < history.length; i++) {
    const message = history[i]!;
    if ((message.functionCalls?.length ?? 0) > 0 && i + 1 < history.length) {
      exchanges.push([message, history[i + 1]!]);
      i++;
    } else {
      exchanges.push([message]);
    }
  }
  return exchanges;
}

export function estimateContextSize(systemPrompt: string, history: ProviderMessage[]): number {
  let size = systemPrompt.length;
  for (const message of history) {
    size += message.content.length;
    if (message.functionCalls) size += JSON.stringify(message.functionCalls).length;
    for (const response of message.functionResponses ?? []) size += response.result.length;
    if (message.rawProviderParts) size += JSON.stringify(message.rawProviderParts).length;
  }
  return size;
}

function shortenResults(message: ProviderMessage): ProviderMessage {
  if (!message.functionResponses?.some((r) => r.result.length > TOOL_RESULT_TRIM_THRESHOLD)) return message;
  return {
    ...message,
    functionResponses: message.functionResponses.map((r) =>
      r.result.length > TOOL_RESULT_TRIM_THRESHOLD
        ? {
            name: r.name,
            result: `[Trimmed for context space, original was ${r.result.length} chars] ${r.result.slice(0, TRIMMED_RESULT_KEEPS)}…`,
          }
        : r,
    ),
  };
}

export function trimContext(systemPrompt: string, history: ProviderMessage[]): ProviderMessage[] {
  const exchanges = groupExchanges(history);
  const keepFrom = exchanges.length - KEPT_LAST_EXCHANGES;
  const shortened = exchanges.map((exchange, i) => (i < keepFrom ? exchange.map(shortenResults) : exchange));
  const flat = shortened.flat();
  if (estimateContextSize(systemPrompt, flat) <= CONTEXT_CHAR_BUDGET || shortened.length <= 3) return flat;
  return [...shortened[0]!, { role: 'user', content: TRIM_NOTICE }, ...shortened.slice(-KEPT_LAST_EXCHANGES).flat()];
}
