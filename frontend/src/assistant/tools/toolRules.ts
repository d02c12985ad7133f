// Small rules every tool executor shares: parameter presence, outcomes, result texts.
import type { ToolOutcome } from '../types';

export type ToolArgs = Record<string, unknown>;

/** 0 and false are values; only a missing, null or empty-text parameter is absent. */
export function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** The first of the names that is absent, in the given order. */
export function firstMissing(args: ToolArgs, names: readonly string[]): string | null {
  return names.find((name) => !isPresent(args[name])) ?? null;
}

export function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export const ok = (result: string): ToolOutcome => ({ success: true, result });
export const fail = (result: string): ToolOutcome => ({ success: false, result });
export const missing = (name: string): ToolOutcome => fail(`Missing required parameter: ${name}`);

/** Lists and the two read results are indented; other objects compact. */
export const indented = (value: unknown): string => JSON.stringify(value, null, 2);
export const compact = (value: unknown): string => JSON.stringify(value);

export const text = (value: unknown): string =>
  typeof value === 'string' ? value : isPresent(value) ? String(value) : '';

// Emoji presentation and pictographs, variation selectors, skin tones and joiners.
const LEADING_EMOJI =
  /^[\p{Emoji_Presentation}\p{Extended_Pictographic}\u{FE00}-\u{FE0F}\u{1F3FB}-\u{1F3FF}\u{200D}]+\s*/u;

export function stripLeadingEmoji(title: string): string {
  return title.replace(LEADING_EMOJI, '').trimStart();
}
