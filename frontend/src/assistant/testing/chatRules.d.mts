// Test support: what DeepSeek's chat completions refuse (see chatRules.mjs).
import type { ScriptedAnswer } from './providerStandIn.mjs';

export function chatRefusal(request: {
  headers: Record<string, string | string[] | undefined>;
  text: string;
}): ScriptedAnswer | null;

/** A thinking model's reply as the service gives it: with its reasoning. */
export function asAnswered(answer: ScriptedAnswer, requestText: string): ScriptedAnswer;
