// Test support: a stand-in for the model providers on 127.0.0.1 (see providerStandIn.mjs).
export type Route = 'gemini' | 'chat' | 'service';

export interface ScriptedAnswer {
  /** Taken and never answered. */
  hang?: true;
  status?: number;
  /** Sent as JSON unless `text` is given. */
  body?: unknown;
  /** A body sent as it stands (for replies that are not JSON). */
  text?: string;
}

export interface RecordedRequest {
  route: Route;
  method: string;
  path: string;
  query: URLSearchParams;
  headers: Record<string, string | string[] | undefined>;
  body: Record<string, unknown>;
  /** The provider's refusal when the request broke one of its rules, else null. */
  refusal: ScriptedAnswer | null;
}

export interface ProviderStandIn {
  /** Base URL for every route (Gemini host, DeepSeek base URL and service base URL). */
  url: string;
  requests: RecordedRequest[];
  /** Queues answers for a route, used one per request in order. */
  script(route: Route, ...answers: ScriptedAnswer[]): void;
  /** Answers every further request of a route alike once its queue is empty. */
  always(route: Route, answer: ScriptedAnswer): void;
  /** Requests taken and not answered yet. */
  readonly hanging: number;
  reset(): void;
  close(): Promise<void>;
}

export function startProviderStandIn(): Promise<ProviderStandIn>;

export interface ChatCall {
  name: string;
  /** An object is sent as its JSON text; a string as it stands. */
  arguments?: Record<string, unknown> | string;
  id?: string;
}

/** An answer that never comes. */
export const hang: ScriptedAnswer;

export const gemini: {
  parts(...parts: unknown[]): ScriptedAnswer;
  text(text: string): ScriptedAnswer;
  calls(...calls: Array<[string, Record<string, unknown>]>): ScriptedAnswer;
};

/** Chat completions as DeepSeek answers them. */
export const chatReply: {
  text(content: string, reasoning?: string): ScriptedAnswer;
  calls(calls: ChatCall[], reasoning?: string): ScriptedAnswer;
};

/** The service's ai/chat: the completion inside `response`. */
export const serviceReply: {
  text(content: string): ScriptedAnswer;
  calls(calls: ChatCall[]): ScriptedAnswer;
  error(status: number, error: string): ScriptedAnswer;
};
