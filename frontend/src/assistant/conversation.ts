// Conversation records kept by the assistant store and shown by the chat panel.
import type { PendingConfirmation, ToolCallRecord } from './types';

export interface RateLimitMark {
  model: string;
  retryAfterSeconds: number | null;
}

export interface ConversationMessage {
  id: string;
  role: 'user' | 'assistant';
  content: string;
  createdAt: string;
  toolCalls?: ToolCallRecord[];
  pendingConfirmation?: PendingConfirmation | null;
  rateLimited?: RateLimitMark;
}

export interface Conversation {
  id: string;
  title: string;
  messages: ConversationMessage[];
  createdAt: string;
  workspaceId: string;
}

export const NEW_CONVERSATION_TITLE = 'New conversation';
const TITLE_LENGTH = 60;

/** The time in milliseconds, "-", and up to seven random base-36 characters. */
export function newRecordId(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).slice(2, 9)}`;
}

/** A first user message names the conversation; nothing else renames it. */
export function titleAfter(conversation: Conversation, message: ConversationMessage): string {
  if (conversation.title !== NEW_CONVERSATION_TITLE || message.role !== 'user') return conversation.title;
  const content = message.content;
  return content.length > TITLE_LENGTH ? `${content.slice(0, TITLE_LENGTH)}…` : content;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Conversations read back from storage, the malformed ones left out. */
export function readConversations(value: unknown): Conversation[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (c): c is Conversation =>
      isRecord(c) &&
      typeof c.id === 'string' &&
      typeof c.title === 'string' &&
      Array.isArray(c.messages) &&
      typeof c.createdAt === 'string' &&
      typeof c.workspaceId === 'string',
  );
}
