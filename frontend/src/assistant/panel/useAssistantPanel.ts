// State and actions of the chat panel: sending, confirming, cancelling, consent and the context
// of each turn. Every failure becomes an assistant message; nothing is thrown to the layout.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useMatch, useNavigate } from 'react-router-dom';
import { apiClient, type Page } from '../../api';
import { queryKeys } from '../../app/queryClient';
import { getCurrentEditor } from '../../editor/currentEditor';
import { useAuthStore } from '../../stores/authStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import type { KeyProviderId } from '../aiCatalogue';
import { useAiStore } from '../aiStore';
import { newRecordId, type ConversationMessage } from '../conversation';
import { loadEngine } from '../engine';
import type { AssistantContext, ContextPage, PendingConfirmation } from '../types';
import {
  confirmFailureText,
  nextProgress,
  shortLabel,
  STATUS_ROTATE_MS,
  STATUS_TEXTS,
  turnFailureText,
  type ProgressEntry,
} from './panelRules';

export type Consent = 'unknown' | 'yes' | 'no';

const message = (
  role: ConversationMessage['role'],
  content: string,
  extra: Partial<ConversationMessage> = {},
): ConversationMessage => ({
  id: newRecordId(),
  role,
  content,
  createdAt: new Date().toISOString(),
  ...extra,
});

const errorMessage = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : '';

type Engine = Awaited<ReturnType<typeof loadEngine>>;

export function usePageList(workspaceId: string | null) {
  return useQuery({
    queryKey: queryKeys.pages(workspaceId ?? ''),
    queryFn: () => apiClient.listPages(workspaceId!),
    enabled: workspaceId !== null,
    staleTime: Infinity,
  });
}

export function contextPages(pages: readonly Page[] | undefined): ContextPage[] {
  return (pages ?? []).map((p) => ({
    id: p.id,
    title: p.title || 'Untitled',
    icon: p.icon,
    parentId: p.parent_id,
    pageType: p.page_type,
  }));
}

export function useAssistantPanel() {
  const { t } = useTranslation('common');
  const ai = useAiStore();
  const workspace = useWorkspaceStore((s) => s.current);
  const user = useAuthStore((s) => s.user);
  const navigate = useNavigate();
  const pageMatch = useMatch('/app/page/:pageId');
  const pageId = pageMatch?.params.pageId ?? null;
  const queryClient = useQueryClient();
  const pages = usePageList(workspace?.id ?? null);

  const [input, setInput] = useState('');
  const [busy, setBusy] = useState(false);
  const [showHistory, setShowHistory] = useState(false);
  const [progress, setProgress] = useState<ProgressEntry[]>([]);
  const [statusIndex, setStatusIndex] = useState(0);
  const [creditsReload, setCreditsReload] = useState(0);
  const [consent, setConsent] = useState<Consent>('unknown');
  const [recordingConsent, setRecordingConsent] = useState(false);
  const progressId = useRef(0);
  const busyRef = useRef(false);

  const builtin = ai.accessMode === 'builtin';
  const hasKey = ai.apiKey !== '';
  const active = ai.conversations.find((c) => c.id === ai.activeConversationId) ?? null;

  // Consent is asked whenever the panel opens in instance-provided mode; a failed read counts as none.
  useEffect(() => {
    if (!ai.enabled || !builtin || !ai.chatOpen) return undefined;
    let live = true;
    setConsent('unknown');
    apiClient
      .getAIConsent()
      .then((answer) => live && setConsent(answer.consented === true ? 'yes' : 'no'))
      .catch(() => live && setConsent('no'));
    return () => {
      live = false;
    };
  }, [ai.enabled, builtin, ai.chatOpen]);

  useEffect(() => {
    if (!busy) {
      setStatusIndex(0);
      return undefined;
    }
    const timer = setInterval(() => setStatusIndex((i) => (i + 1) % STATUS_TEXTS), STATUS_ROTATE_MS);
    return () => clearInterval(timer);
  }, [busy]);

  const buildContext = useCallback((): AssistantContext => {
    const list = contextPages(workspace ? queryClient.getQueryData<Page[]>(queryKeys.pages(workspace.id)) : undefined);
    const current = pageId ? list.find((p) => p.id === pageId) : undefined;
    return {
      workspaceId: workspace?.id ?? '',
      workspaceName: workspace?.name ?? '',
      currentPageId: pageId,
      currentPageTitle: current?.title ?? null,
      currentPageType: current ? (current.pageType === 'database' ? 'database' : 'document') : null,
      userName: user?.name || 'User',
      userRole: workspace?.role || 'member',
      pages: list,
      navigate: (route: string) => navigate(route),
      editor: getCurrentEditor(),
    };
  }, [workspace, pageId, user, navigate, queryClient]);

  const choice = () => {
    const s = useAiStore.getState();
    return s.accessMode === 'builtin'
      ? { providerId: 'builtin' as const, model: s.builtinModel, apiKey: '' }
      : { providerId: s.provider, model: s.model, apiKey: s.apiKey };
  };

  const refetchPages = async () => {
    if (workspace) await queryClient.refetchQueries({ queryKey: queryKeys.pages(workspace.id) }).catch(() => undefined);
  };

  const start = () => {
    busyRef.current = true;
    setBusy(true);
    setProgress([]);
  };
  const finish = () => {
    busyRef.current = false;
    setBusy(false);
    if (useAiStore.getState().accessMode === 'builtin') setCreditsReload((n) => n + 1);
  };

  const rateLimitedMessage = (error: { model: string; retryAfterSeconds: number | null }) =>
    message('assistant', '', { rateLimited: { model: error.model, retryAfterSeconds: error.retryAfterSeconds } });

  /** The assistant message of a failed turn or round: a rate-limit notice, else the error text. */
  const failureMessage = (engine: Engine, error: unknown, text: (message: string) => string) => {
    if (error instanceof engine.RateLimitError) return rateLimitedMessage(error);
    const said =
      error instanceof engine.ProviderTimeoutError
        ? t('ai.providerNoAnswer', { count: error.seconds })
        : errorMessage(error);
    return message('assistant', text(said));
  };

  const send = async (text: string = input) => {
    const trimmed = text.trim();
    const s = useAiStore.getState();
    if (trimmed === '' || busyRef.current || (s.accessMode === 'byok' && s.apiKey === '')) return;
    // Instance-provided messages leave only once the service has the user's consent.
    if (s.accessMode === 'builtin' && consent !== 'yes') return;
    setInput('');
    let conversationId =
      s.activeConversationId && s.conversations.some((c) => c.id === s.activeConversationId)
        ? s.activeConversationId
        : null;
    if (!conversationId) {
      if (!workspace) return;
      conversationId = s.createConversation(workspace.id);
    }
    s.addMessage(conversationId, message('user', trimmed));
    start();
    try {
      const engine = await loadEngine();
      const messages = useAiStore.getState().conversations.find((c) => c.id === conversationId)?.messages ?? [];
      try {
        const result = await engine.runAssistantTurn({
          messages,
          ...choice(),
          ctx: buildContext(),
          confirmDestructive: s.confirmDestructive,
          onToolProgress: (update) => setProgress((list) => nextProgress(list, update, ++progressId.current)),
          t: (key, params) => t(key, params ?? {}) as string,
        });
        if (result.toolCalls.length > 0) await refetchPages();
        useAiStore.getState().addMessage(
          conversationId,
          message('assistant', result.content, {
            ...(result.toolCalls.length > 0 ? { toolCalls: result.toolCalls } : {}),
            pendingConfirmation: result.pendingConfirmation ?? null,
          }),
        );
      } catch (error) {
        useAiStore.getState().addMessage(conversationId, failureMessage(engine, error, turnFailureText));
      }
    } catch (error) {
      useAiStore.getState().addMessage(conversationId, message('assistant', turnFailureText(errorMessage(error))));
    } finally {
      finish();
    }
  };

  const confirm = async (target: ConversationMessage) => {
    const conversation = useAiStore
      .getState()
      .conversations.find((c) => c.id === useAiStore.getState().activeConversationId);
    const pending = target.pendingConfirmation as PendingConfirmation | null | undefined;
    if (!conversation || busyRef.current || !pending) return;
    const conversationId = conversation.id;
    start();
    try {
      const engine = await loadEngine();
      try {
        const result = await engine.executeConfirmedTools({
          messages: conversation.messages.filter((m) => m.id !== target.id),
          pendingConfirmation: pending,
          ...choice(),
          ctx: buildContext(),
        });
        useAiStore.getState().updateMessage(conversationId, target.id, { pendingConfirmation: null });
        if (workspace) await refetchPages();
        useAiStore
          .getState()
          .addMessage(
            conversationId,
            message('assistant', result.content, result.toolCalls.length > 0 ? { toolCalls: result.toolCalls } : {}),
          );
      } catch (error) {
        useAiStore.getState().addMessage(conversationId, failureMessage(engine, error, confirmFailureText));
      }
    } catch (error) {
      useAiStore.getState().addMessage(conversationId, message('assistant', confirmFailureText(errorMessage(error))));
    } finally {
      finish();
    }
  };

  const cancel = (target: ConversationMessage) => {
    const conversationId = useAiStore.getState().activeConversationId;
    if (!conversationId) return;
    useAiStore.getState().updateMessage(conversationId, target.id, { pendingConfirmation: null });
    useAiStore.getState().addMessage(conversationId, message('assistant', t('ai.actionCancelled')));
  };

  const agree = async () => {
    setRecordingConsent(true);
    try {
      await apiClient.recordAIConsent();
      setConsent('yes');
    } catch {
      // The box stays: consent was not recorded.
    } finally {
      setRecordingConsent(false);
    }
  };

  /** After a rate limit: the model to use from now on, announced in the conversation. */
  const switchModel = (provider: KeyProviderId, model: string, toOwnKey: boolean) => {
    const s = useAiStore.getState();
    if (toOwnKey) s.setAccessMode('byok');
    if (s.provider !== provider) s.setProvider(provider);
    s.setModel(model);
    if (s.activeConversationId)
      s.addMessage(
        s.activeConversationId,
        message('assistant', t('ai.switchedTo', { model: shortLabel(provider, model) })),
      );
  };

  const newConversation = () => {
    if (workspace) useAiStore.getState().createConversation(workspace.id);
    setShowHistory(false);
  };

  const openSettings = () => {
    useAiStore.getState().setChatOpen(false);
    navigate('/app/settings');
  };

  const history = ai.conversations.filter((c) => c.workspaceId === workspace?.id);

  return {
    t,
    ai,
    workspace,
    pages: contextPages(pages.data),
    active,
    history,
    input,
    setInput,
    busy,
    showHistory,
    setShowHistory,
    progress,
    statusIndex,
    creditsReload,
    consent,
    recordingConsent,
    builtin,
    hasKey,
    send,
    confirm,
    cancel,
    agree,
    switchModel,
    newConversation,
    openSettings,
    openPage: (id: string) => navigate(`/app/page/${id}`),
  };
}
