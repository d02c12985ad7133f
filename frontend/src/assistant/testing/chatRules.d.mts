// Test support: what DeepSeek's chat completions refuse (see chatRules.mjs).
import type { ScriptedAnswer } from './providerStandIn.mjs';

export function chatRefusal(request: {
  headers: Record<string, string | string[] | undefined>;
  text: string;
}): ScriptedAnswer | null;
