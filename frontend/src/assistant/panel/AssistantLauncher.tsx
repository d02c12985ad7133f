// The assistant's place in the layout: the round button, or the chat panel, whose code and
// libraries load only when it first opens. Absent while the assistant is disabled.
import { lazy, Suspense } from 'react';
import { useTranslation } from 'react-i18next';
import { Sparkles } from 'lucide-react';
import { ErrorBoundary } from '../../components/ErrorBoundary';
import { useShortcut } from '../../workspace/shortcutDispatcher';
import { useAiStore } from '../aiStore';

const AssistantPanel = lazy(() => import('./AssistantPanel'));

export function AssistantLauncher() {
  const { t } = useTranslation('common');
  const enabled = useAiStore((s) => s.enabled);
  const open = useAiStore((s) => s.chatOpen);
  useShortcut('toggleAssistant', () => useAiStore.getState().toggleChat(), enabled);
  if (!enabled) return null;
  if (open)
    return (
      <ErrorBoundary
        part="assistant"
        onClose={() => useAiStore.getState().setChatOpen(false)}
        className="fixed bottom-6 right-6 z-40 flex items-center gap-3 rounded-md border border-ink-200 bg-white p-3 text-sm text-ink-700 shadow-lg"
      >
        <Suspense fallback={null}>
          <AssistantPanel />
        </Suspense>
      </ErrorBoundary>
    );
  return (
    <button
      type="button"
      title={t('ai.openAssistant')}
      aria-label={t('ai.openAssistant')}
      data-testid="assistant-launcher"
      className="fixed bottom-6 right-6 z-40 flex h-12 w-12 items-center justify-center rounded-full bg-indigo-600 text-white shadow-lg hover:bg-indigo-700"
      onClick={() => useAiStore.getState().setChatOpen(true)}
    >
      <Sparkles size={20} />
    </button>
  );
}
