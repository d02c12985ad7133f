// The provider registry: one stateless adapter per id, created when the module loads.
import type { AiProvider } from '../types';
import { builtin } from './builtin';
import { deepseek } from './deepseek';
import { google } from './google';

const PROVIDERS: ReadonlyMap<string, AiProvider> = new Map([google, deepseek, builtin].map((p) => [p.id, p]));

export function getProvider(id: string): AiProvider {
  const provider = PROVIDERS.get(id);
  if (!provider) throw new Error(`Unknown AI provider: ${id}`);
  return provider;
}

export { configureProviders, providerSettings, type ProviderSettings } from './settings';
export { ProviderTimeoutError } from './replyLimit';
