// The engine's records that the store and the panel keep.
export type { PendingConfirmation, ToolCallRecord } from './types';
