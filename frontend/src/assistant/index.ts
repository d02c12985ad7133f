// The assistant engine's public surface. Load it lazily (dynamic import): it is not part of start-up.
export {
  runAssistantTurn,
  executeConfirmedTools,
  testAiConnection,
  TOOL_ROUND_LIMIT,
  MAX_ACTIONS_TEXT,
  type TurnOptions,
  type ConfirmedOptions,
} from './turns';
export { buildSystemPrompt } from './systemPrompt';
export {
  trimContext,
  groupExchanges,
  estimateContextSize,
  CONTEXT_CHAR_BUDGET,
  TOOL_RESULT_TRIM_THRESHOLD,
} from './contextTrim';
export { buildConfirmationMessage } from './confirmation';
export {
  getProvider,
  configureProviders,
  providerSettings,
  ProviderTimeoutError,
  type ProviderSettings,
} from './providers';
export { RateLimitError } from './rateLimit';
export { executeTool } from './tools/executeTool';
export { TOOL_TABLE, isDestructiveTool, toolDefinition } from './tools/toolTable';
export type { ToolExecutor } from './tools/executors';
export type { AssistantApi } from './assistantApi';
export type * from './types';
