// Records shared by the assistant's providers, tools and turn engine, and by the chat panel.
import type { Editor, JSONContent } from '@tiptap/core';
import type { AssistantApi } from './assistantApi';

export type ProviderId = 'google' | 'deepseek' | 'builtin';

/** One tool call as the model asked for it. */
export interface FunctionCall {
  name: string;
  args: Record<string, unknown>;
}

export interface FunctionResponse {
  name: string;
  result: string;
}

/** The provider-neutral message that the adapters convert. */
export interface ProviderMessage {
  role: 'user' | 'assistant' | 'system';
  content: string;
  functionCalls?: FunctionCall[];
  functionResponses?: FunctionResponse[];
  /** The provider's own reply parts, sent back verbatim by the same adapter. */
  rawProviderParts?: unknown[];
}

export type ProviderReply =
  | { type: 'text'; content: string; rawProviderParts?: unknown[] }
  | { type: 'function_call'; functionCalls: FunctionCall[]; rawProviderParts: unknown[] };

/** A parameter schema as the tool table declares it. */
export interface ToolParameter {
  type: 'string' | 'number' | 'object' | 'array';
  description: string;
  items?: Record<string, unknown>;
}

export interface ToolDefinition {
  name: string;
  description: string;
  parameters: {
    type: 'object';
    properties: Record<string, ToolParameter>;
    required?: string[];
  };
  destructive?: true;
}

export interface AiProvider {
  id: ProviderId;
  name: string;
  chat(
    messages: ProviderMessage[],
    tools: ToolDefinition[],
    systemPrompt: string,
    apiKey: string,
    model: string,
  ): Promise<ProviderReply>;
}

export interface ToolOutcome {
  success: boolean;
  result: string;
}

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
  allCalls?: FunctionCall[];
}

export type ToolStatus = 'running' | 'done' | 'error';

export interface ToolProgress {
  toolName: string;
  status: ToolStatus;
}

export interface TurnResult {
  content: string;
  toolCalls: ToolCallRecord[];
  pendingConfirmation?: PendingConfirmation;
}

export interface ContextPage {
  id: string;
  title: string;
  icon?: string | null;
  parentId?: string | null;
  pageType?: string | null;
}

/** What the user is looking at; built by the chat panel for every turn. */
export interface AssistantContext {
  workspaceId: string;
  workspaceName: string;
  currentPageId?: string | null;
  currentPageTitle?: string | null;
  currentPageType?: 'document' | 'database' | null;
  userName: string;
  userRole: string;
  pages: ContextPage[];
  navigate: (route: string) => void;
  /** The open page's editor, when one is open. */
  editor?: Editor | null;
  /** The service client the tools act through; the application's shared `apiClient` when absent. */
  api?: AssistantApi;
}

/** Message lookup of the `common` namespace. */
export type Translate = (key: string, params?: Record<string, unknown>) => string;

export type { JSONContent };
