// Test support: what Gemini's generateContent refuses (see geminiRules.mjs).
import type { ScriptedAnswer } from './providerStandIn.mjs';

export function geminiRefusal(request: {
  path: string;
  query: URLSearchParams;
  headers: Record<string, string | string[] | undefined>;
  text: string;
}): ScriptedAnswer | null;
