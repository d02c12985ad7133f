// What the chat panel shows and decides, apart from React.
import {
  findModel,
  keyedModels,
  modelsOf,
  providerEntry,
  PROVIDERS,
  type KeyProviderId,
  type ModelChoice,
  type ModelEntry,
} from '../aiCatalogue';
import type { KeyMap } from '../aiPersistence';
import { toolDefinition } from '../tools/toolTable';
import type { Translate } from '../types';

export const INPUT_LIMIT = 16_000;
export const COUNTER_FROM = Math.round(INPUT_LIMIT * 0.85);
export const STATUS_ROTATE_MS = 2800;
export const STATUS_TEXTS = 5;
export const PROGRESS_KEPT = 4;

/** A tool's chip label from the `ai.toolLabels` group; a name the table does not know is shown as words. */
export function toolLabel(name: string, t: Translate): string {
  return toolDefinition(name) ? t(`ai.toolLabels.${name}`) : name.replace(/_/g, ' ');
}

export interface ProgressEntry {
  id: number;
  name: string;
  status: 'running' | 'done' | 'error';
}

/** The entry of the same tool still running is updated in place; otherwise one is appended, the last 4 kept. */
export function nextProgress(
  list: readonly ProgressEntry[],
  update: { toolName: string; status: ProgressEntry['status'] },
  id: number,
): ProgressEntry[] {
  const index = list.findIndex((e) => e.name === update.toolName && e.status === 'running');
  if (index >= 0) return list.map((e, i) => (i === index ? { ...e, status: update.status } : e));
  return [...list, { id, name: update.toolName, status: update.status }].slice(-PROGRESS_KEPT);
}

const hasKey = (keys: KeyMap) => (p: KeyProviderId) => (keys[p] ?? '') !== '';

export const TOO_LARGE_MESSAGE = [
  '⚠️ **The conversation got too large for the AI to process.**',
  '',
  'This usually happens when working with very large pages or databases. Try:',
  '',
  "- **Start a new chat** (click ＋ above) and ask the same thing, with a fresh context there's more room.",
  '- **Be more specific**, e.g. "translate the first section" instead of "translate the whole page".',
  '- The AI can now work in chunks automatically, so it should handle this better on retry.',
].join('\n');

/** The assistant message that stands for a failed turn. */
export function turnFailureText(message: string): string {
  if (message.includes('message_too_large') || message.includes('exceeds the maximum')) return TOO_LARGE_MESSAGE;
  return `❌ Error: ${message}`;
}

export function confirmFailureText(message: string | undefined): string {
  return `❌ Error executing action: ${message || 'Something went wrong'}`;
}

/** Up to three models to switch to when the credits of the instance-provided mode are spent. */
export function creditLimitSuggestions(keys: KeyMap): ModelChoice[] {
  return keyedModels(hasKey(keys)).slice(0, 3);
}

/** Up to three other models of the current provider after a rate limit. */
export function rateLimitSuggestions(provider: string, limitedModel: string, currentModel: string): ModelEntry[] {
  return modelsOf(provider)
    .filter((m) => m.id !== limitedModel && m.id !== currentModel)
    .slice(0, 3);
}

/** The short label of a model under the current provider, else its id. */
export function shortLabel(provider: string, modelId: string): string {
  return findModel(provider, modelId)?.label ?? modelId;
}

/** Providers offered by the model picker: those with a key, in list order. */
export function keyedProviders(keys: KeyMap): KeyProviderId[] {
  return PROVIDERS.filter((p) => hasKey(keys)(p.id)).map((p) => p.id);
}

/** The picker's shown choice: the current model under the current provider when it has a key, else the first keyed provider listing that model. */
export function shownChoice(
  provider: KeyProviderId,
  model: string,
  keys: KeyMap,
): { provider: KeyProviderId | null; model: string } {
  const keyed = keyedProviders(keys);
  if (keyed.includes(provider)) return { provider, model };
  const other = keyed.find((p) => findModel(p, model) !== undefined);
  return { provider: other ?? null, model };
}

export function modelDisplay(provider: string | null, modelId: string): { label: string; tier: string | undefined } {
  const entry = provider ? findModel(provider, modelId) : undefined;
  return { label: entry?.fullLabel ?? entry?.label ?? modelId, tier: entry?.tier };
}

export type CreditLevel = 'low' | 'medium' | 'high';

export function creditSummary(used: number, limit: number): { remaining: number; share: number; level: CreditLevel } {
  const remaining = Math.max(0, limit - used);
  const share = limit === 0 ? 0 : Math.min(100, (used / limit) * 100);
  const level: CreditLevel = share < 50 ? 'low' : share < 80 ? 'medium' : 'high';
  return { remaining, share, level };
}

/** An edit that would make the input longer than the limit is refused. */
export function acceptInput(next: string): boolean {
  return next.length <= INPUT_LIMIT;
}

export function providerLabel(provider: string): string {
  return providerEntry(provider)?.label ?? provider;
}
