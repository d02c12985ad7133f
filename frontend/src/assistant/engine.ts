// The turn engine and its providers, loaded on first use: they are not part of start-up.
import type { KeyProviderId } from './aiCatalogue';

export const loadEngine = () => import('./index');

export async function testConnection(
  provider: KeyProviderId,
  key: string,
  model: string,
): Promise<{ success: boolean; error?: string }> {
  const engine = await loadEngine();
  return engine.testAiConnection(provider, key, model);
}
