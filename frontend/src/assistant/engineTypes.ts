// The engine's records as this side of the assistant uses them.
export interface ToolCallRecord {
  toolName: string;
  args: Record<string, unknown>;
  result: string;
  success: boolean;
}

export interface PendingConfirmation {
  toolName: string;
  args: Record<string, unknown>;
  description: string;
  rawProviderParts?: unknown[];
  allCalls: { name: string; args: Record<string, unknown> }[];
}
