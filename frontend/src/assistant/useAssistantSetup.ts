// Run by the application layout while a user is signed in: the store shows that user's
// conversations and keys, and the settings mirror follows the store.
import { useEffect } from 'react';
import { apiClient } from '../api';
import { useAuthStore } from '../stores/authStore';
import { mirroredOf, useAiStore } from './aiStore';
import { startSettingsMirror } from './settingsMirror';

export function useAiSettingsSync(userId: string | null): void {
  useEffect(() => {
    if (userId === null) return undefined;
    return startSettingsMirror({
      readPreferences: () => apiClient.getUserPreferences(),
      writePreferences: (preferences) => apiClient.updateUserPreferences(preferences),
      current: () => mirroredOf(useAiStore.getState()),
      hydrate: (settings) => useAiStore.getState().hydrateFromServer(settings),
      subscribe: (listener) => useAiStore.subscribe(listener),
    });
  }, [userId]);
}

export function useAssistantSetup(): void {
  const userId = useAuthStore((s) => s.user?.id ?? null);
  useEffect(() => {
    useAiStore.getState().bindUser(userId);
  }, [userId]);
  useEffect(() => () => useAiStore.getState().bindUser(null), []);
  useAiSettingsSync(userId);
}
