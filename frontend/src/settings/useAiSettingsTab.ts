// State and actions of the AI tab; keys go to the keyring through the assistant store.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { firstModelOf, modelsOf, providerEntry, type KeyProviderId } from '../assistant/aiCatalogue';
import type { AccessMode } from '../assistant/aiPersistence';
import { useAiStore } from '../assistant/aiStore';
import { testConnection } from '../assistant/engine';
import { toast } from '../stores/toastStore';
import { useKeyDraft } from './useKeyDraft';

export type TestState =
  { status: 'idle' } | { status: 'testing' } | { status: 'ok' } | { status: 'failed'; error: string };

export function useAiSettingsTab() {
  const { t } = useTranslation('settings');
  const ai = useAiStore();
  const [test, setTest] = useState<TestState>({ status: 'idle' });
  const [showKey, setShowKey] = useState(false);
  const [tutorialOpen, setTutorialOpen] = useState(false);
  const key = useKeyDraft(ai.provider, ai.apiKey, (provider, text) => ai.setApiKeyForProvider(provider, text));

  const setEnabled = (enabled: boolean) => {
    ai.setEnabled(enabled);
    toast.success(t(enabled ? 'ai.enabled' : 'ai.disabled'));
  };
  const setConfirmDestructive = (value: boolean) => {
    ai.setConfirmDestructive(value);
    toast.success(t(value ? 'ai.confirmDestructiveEnabled' : 'ai.confirmDestructiveDisabled'));
  };
  const chooseProvider = (provider: KeyProviderId) => {
    key.commit();
    ai.setProvider(provider);
    const first = firstModelOf(provider);
    if (first) ai.setModel(first);
    setTest({ status: 'idle' });
    setShowKey(false);
  };
  const typeKey = (text: string) => {
    key.type(text);
    setTest({ status: 'idle' });
  };
  const runTest = async () => {
    // The test is of the key as typed, which is stored first.
    const typed = key.shown.trim();
    key.commit();
    if (typed === '') {
      toast.error(t('ai.apiKeyRequired'));
      return;
    }
    setTest({ status: 'testing' });
    let outcome: { success: boolean; error?: string };
    try {
      outcome = await testConnection(ai.provider, typed, ai.model);
    } catch (error) {
      outcome = { success: false, error: error instanceof Error ? error.message : String(error) };
    }
    if (outcome.success) {
      setTest({ status: 'ok' });
      toast.success(t('ai.connectionSuccess'));
    } else {
      const error = outcome.error ?? '';
      setTest({ status: 'failed', error });
      toast.error(t('ai.connectionFailed', { error }));
    }
  };

  return {
    enabled: ai.enabled,
    accessMode: ai.accessMode,
    provider: ai.provider,
    model: ai.model,
    apiKey: key.shown,
    keyError: ai.keyError,
    confirmDestructive: ai.confirmDestructive,
    models: modelsOf(ai.provider),
    keyPlaceholder: `${providerEntry(ai.provider)?.keyPrefix ?? ''}…`,
    test,
    showKey,
    tutorialOpen,
    setEnabled,
    setAccessMode: (mode: AccessMode) => ai.setAccessMode(mode),
    chooseProvider,
    setModel: (model: string) => ai.setModel(model),
    typeKey,
    leaveKey: key.leave,
    toggleShowKey: () => setShowKey((v) => !v),
    runTest,
    setConfirmDestructive,
    openTutorial: () => setTutorialOpen(true),
    closeTutorial: () => setTutorialOpen(false),
  };
}
