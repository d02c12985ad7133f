// The providers the user can bring a key for and the models offered under each.
export type KeyProviderId = 'google' | 'deepseek';
export type ModelTier = 'flagship' | 'fast' | 'lite' | 'legacy';

export interface ModelEntry {
  id: string;
  label: string;
  fullLabel: string;
  description: string;
  tier: ModelTier;
}

export interface ProviderEntry {
  id: KeyProviderId;
  label: string;
  /** Shown as the key field's placeholder: how the provider's keys begin. */
  keyPrefix: string;
  models: readonly ModelEntry[];
}

export const PROVIDERS: readonly ProviderEntry[] = [
  {
    id: 'google',
    label: 'Google Gemini',
    keyPrefix: 'AIza',
    models: [
      {
        id: 'gemini-3.1-flash-lite',
        label: 'Flash Lite',
        fullLabel: 'Gemini 3.1 Flash Lite',
        description: 'Fast & cost-efficient, 500 req/day',
        tier: 'lite',
      },
      {
        id: 'gemini-3-flash-preview',
        label: 'Flash',
        fullLabel: 'Gemini 3 Flash Preview',
        description: 'More capable reasoning, 20 req/day',
        tier: 'fast',
      },
      {
        id: 'gemini-2.5-flash',
        label: '2.5 Flash',
        fullLabel: 'Gemini 2.5 Flash',
        description: 'Previous-gen balanced model, 500 req/day',
        tier: 'legacy',
      },
    ],
  },
  {
    id: 'deepseek',
    label: 'DeepSeek',
    keyPrefix: 'sk-',
    models: [
      {
        id: 'deepseek-v4-flash',
        label: 'V4 Flash',
        fullLabel: 'DeepSeek V4 Flash',
        description: 'Fast & capable with tool use, generous free tier',
        tier: 'fast',
      },
    ],
  },
];

export const PROVIDER_IDS: readonly KeyProviderId[] = PROVIDERS.map((p) => p.id);

export const TIER_BADGES: Record<ModelTier, { label: string; color: 'purple' | 'blue' | 'green' | 'grey' }> = {
  flagship: { label: 'Flagship', color: 'purple' },
  fast: { label: 'Fast', color: 'blue' },
  lite: { label: 'Lite', color: 'green' },
  legacy: { label: 'Legacy', color: 'grey' },
};

/** Google's key console and its help page on age verification (opened outside the application). */
export const GOOGLE_KEY_CONSOLE_URL = 'https://aistudio.google.com/app/apikey';
export const GOOGLE_AGE_HELP_URL = 'https://support.google.com/accounts/answer/10071085';

export function isKeyProvider(id: unknown): id is KeyProviderId {
  return typeof id === 'string' && (PROVIDER_IDS as readonly string[]).includes(id);
}

export function providerEntry(id: string): ProviderEntry | undefined {
  return PROVIDERS.find((p) => p.id === id);
}

export function modelsOf(provider: string): readonly ModelEntry[] {
  return providerEntry(provider)?.models ?? [];
}

export function findModel(provider: string, modelId: string): ModelEntry | undefined {
  return modelsOf(provider).find((m) => m.id === modelId);
}

/** An unknown tier shows as legacy. */
export function tierBadge(tier: string | undefined) {
  return TIER_BADGES[(tier && tier in TIER_BADGES ? tier : 'legacy') as ModelTier];
}

export function firstModelOf(provider: string): string | undefined {
  return modelsOf(provider)[0]?.id;
}

export interface ModelChoice {
  provider: KeyProviderId;
  model: ModelEntry;
}

/** Every model of the providers that hold a key, in table order. */
export function keyedModels(hasKey: (provider: KeyProviderId) => boolean): ModelChoice[] {
  return PROVIDERS.filter((p) => hasKey(p.id)).flatMap((p) => p.models.map((model) => ({ provider: p.id, model })));
}
