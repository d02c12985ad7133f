// The assistant's chat window: header, history or messages, and the footer with the input.
import { useEffect, useRef } from 'react';
import { Check, ChevronLeft, History, Loader2, Plus, Send, Trash2, X } from 'lucide-react';
import { privacyUrl } from '../../account/siteLinks';
import { useConfirm } from '../../workspace/useConfirm';
import { useAiStore } from '../aiStore';
import type { ConversationMessage } from '../conversation';
import { AssistantMarkdown } from './AssistantMarkdown';
import { isPageId } from './assistantMarkdown';
import { CreditsIndicator } from './CreditsIndicator';
import { ModelPicker } from './ModelPicker';
import { acceptInput, COUNTER_FROM, INPUT_LIMIT, toolLabel } from './panelRules';
import { RateLimitNotice } from './RateLimitNotice';
import { useAssistantPanel } from './useAssistantPanel';
import './assistantPanel.css';

const SUGGESTIONS = ['ai.suggestion2', 'ai.suggestion3', 'ai.suggestion1'] as const;

export default function AssistantPanel() {
  const p = useAssistantPanel();
  const { t } = p;
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const [confirmDialog, ask] = useConfirm();
  const messages = p.active?.messages ?? [];

  useEffect(() => {
    if (p.showHistory) return undefined;
    const timer = setTimeout(() => inputRef.current?.focus(), 100);
    return () => clearTimeout(timer);
  }, [p.showHistory]);
  useEffect(() => {
    endRef.current?.scrollIntoView?.({ behavior: 'smooth' });
  }, [messages.length, p.busy, p.progress.length]);

  const fill = (text: string) => {
    p.setInput(text);
    inputRef.current?.focus();
  };
  const clearAll = async () => {
    const ids = p.history.map((c) => c.id);
    if (
      await ask({
        title: t('ai.clearAllTitle'),
        message: t('ai.clearAllMessage'),
        confirmLabel: t('ai.clearAll'),
        cancelLabel: t('cancel'),
      })
    )
      useAiStore.getState().clearAllConversations(ids);
  };
  const onListClick = (e: React.MouseEvent) => {
    const chip = (e.target as Element).closest('[data-page-id]');
    const id = chip?.getAttribute('data-page-id');
    if (id && isPageId(id)) p.openPage(id);
  };

  const headerButton = (label: string, testId: string, icon: JSX.Element, onClick: () => void) => (
    <button
      type="button"
      title={label}
      aria-label={label}
      data-testid={testId}
      className="rounded p-1.5 text-ink-500 hover:bg-ink-50"
      onClick={onClick}
    >
      {icon}
    </button>
  );
  const footer = () => {
    if (p.builtin && p.consent === 'no')
      return (
        <div className="border-t border-ink-100 p-3 text-xs text-ink-600" data-testid="consent-box">
          <p>{t('ai.consentDescription')}</p>
          <a
            href={privacyUrl()}
            target="_blank"
            rel="noopener noreferrer"
            className="mt-1 inline-block text-indigo-600 hover:underline"
          >
            {t('ai.consentPrivacyLink')}
          </a>
          <button
            type="button"
            data-testid="consent-accept"
            disabled={p.recordingConsent}
            className="mt-2 flex w-full items-center justify-center gap-1 rounded-lg bg-indigo-600 px-3 py-2 text-sm font-medium text-white hover:bg-indigo-700 disabled:opacity-60"
            onClick={() => void p.agree()}
          >
            {p.recordingConsent && <Loader2 size={14} className="animate-spin" />}
            {t('ai.consentAccept')}
          </button>
        </div>
      );
    if (!p.builtin && !p.hasKey)
      return (
        <div className="border-t border-ink-100 p-3 text-xs text-ink-600" data-testid="configure-key">
          {t('ai.configureApiKey')}{' '}
          <button type="button" className="text-indigo-600 hover:underline" onClick={p.openSettings}>
            {t('ai.settingsPath')}
          </button>
        </div>
      );
    const length = p.input.length;
    const sendable = p.input.trim() !== '' && !p.busy && length <= INPUT_LIMIT;
    return (
      <div className="border-t border-ink-100">
        {p.builtin ? <CreditsIndicator reload={p.creditsReload} /> : <ModelPicker />}
        <div className="flex items-end gap-2 p-3">
          <textarea
            ref={inputRef}
            rows={1}
            data-testid="assistant-input"
            className="min-h-[36px] flex-1 resize-none rounded-lg border border-ink-200 px-3 py-2 text-sm focus:border-indigo-400 focus:outline-none"
            placeholder={t('ai.placeholder')}
            value={p.input}
            onChange={(e) => acceptInput(e.target.value) && p.setInput(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                void p.send();
              }
            }}
          />
          <button
            type="button"
            title={t('ai.send')}
            aria-label={t('ai.send')}
            data-testid="assistant-send"
            disabled={!sendable}
            className="rounded-lg bg-indigo-600 p-2 text-white disabled:opacity-40"
            onClick={() => void p.send()}
          >
            <Send size={16} />
          </button>
        </div>
        {length >= COUNTER_FROM && (
          <div
            className={`px-3 pb-2 text-right text-[11px] ${length >= INPUT_LIMIT ? 'text-red-600' : 'text-ink-400'}`}
            data-testid="input-counter"
          >
            {length.toLocaleString()} / {INPUT_LIMIT.toLocaleString()}
          </div>
        )}
      </div>
    );
  };

  const assistantBubble = (m: ConversationMessage) => (
    <div key={m.id} className="flex flex-col items-start gap-1" data-testid="assistant-message">
      {m.toolCalls && m.toolCalls.length > 0 && (
        <div className="flex flex-wrap gap-1">
          {m.toolCalls.map((call, i) => (
            <span
              key={i}
              data-testid="tool-chip"
              className={`inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px] ${call.success ? 'bg-green-50 text-green-700' : 'bg-red-50 text-red-700'}`}
            >
              {call.success ? <Check size={11} /> : <X size={11} />}
              {toolLabel(call.toolName, t)}
            </span>
          ))}
        </div>
      )}
      {m.rateLimited && <RateLimitNotice mark={m.rateLimited} onSwitch={p.switchModel} onSetUpKey={p.openSettings} />}
      {m.content !== '' && (
        <div className="max-w-[90%] rounded-2xl rounded-tl-sm bg-ink-50 px-3 py-2 text-ink-900 [overflow-wrap:anywhere]">
          <AssistantMarkdown content={m.content} pages={p.pages} />
        </div>
      )}
      {m.pendingConfirmation && (
        <div className="flex gap-2">
          <button
            type="button"
            data-testid="confirm-action"
            disabled={p.busy}
            className="rounded-md bg-red-600 px-3 py-1 text-xs font-medium text-white disabled:opacity-50"
            onClick={() => void p.confirm(m)}
          >
            {t('ai.confirm')}
          </button>
          <button
            type="button"
            data-testid="cancel-action"
            disabled={p.busy}
            className="rounded-md border border-ink-200 px-3 py-1 text-xs disabled:opacity-50"
            onClick={() => p.cancel(m)}
          >
            {t('cancel')}
          </button>
        </div>
      )}
    </div>
  );

  return (
    <div
      className="fixed bottom-6 right-6 z-40 flex h-[560px] w-[400px] flex-col overflow-hidden rounded-2xl border border-ink-150 bg-white shadow-2xl"
      data-testid="assistant-panel"
    >
      <div className="flex items-center gap-2 border-b border-ink-100 px-4 py-3">
        <div className="flex-1">
          <div className="text-sm font-semibold text-ink-900">{t('ai.title')}</div>
          <div className="text-[11px] text-ink-500">{t('ai.workspaceAssistant')}</div>
        </div>
        {headerButton(t('ai.newConversation'), 'assistant-new', <Plus size={16} />, p.newConversation)}
        {headerButton(t('ai.history'), 'assistant-history', <History size={16} />, () =>
          p.setShowHistory(!p.showHistory),
        )}
        {headerButton(t('ai.close'), 'assistant-close', <X size={16} />, () =>
          useAiStore.getState().setChatOpen(false),
        )}
      </div>

      {p.showHistory ? (
        <div className="custom-scroll flex-1 overflow-y-auto p-3" data-testid="assistant-history-list">
          <div className="mb-2 flex items-center justify-between">
            <button
              type="button"
              className="inline-flex items-center gap-1 text-xs text-ink-600 hover:text-ink-900"
              onClick={() => p.setShowHistory(false)}
            >
              <ChevronLeft size={14} />
              {t('back')}
            </button>
            {p.history.length > 0 && (
              <button
                type="button"
                data-testid="assistant-clear-all"
                className="text-xs text-red-600 hover:underline"
                onClick={() => void clearAll()}
              >
                {t('ai.clearAll')}
              </button>
            )}
          </div>
          {p.history.length === 0 && (
            <p className="py-8 text-center text-xs text-ink-400">{t('ai.noConversationsYet')}</p>
          )}
          {p.history.map((c) => (
            <div key={c.id} className="group flex items-center gap-2 rounded-lg px-2 py-2 hover:bg-ink-50">
              <button
                type="button"
                className="min-w-0 flex-1 text-left"
                data-testid="assistant-history-item"
                onClick={() => {
                  useAiStore.getState().loadConversation(c.id);
                  p.setShowHistory(false);
                }}
              >
                <div className="truncate text-sm text-ink-900">{c.title}</div>
                <div className="text-[11px] text-ink-400">
                  {t('ai.messageCount', { count: c.messages.length })} · {new Date(c.createdAt).toLocaleDateString()}
                </div>
              </button>
              <button
                type="button"
                title={t('delete')}
                aria-label={t('delete')}
                className="rounded p-1 text-ink-400 hover:text-red-600"
                onClick={() => useAiStore.getState().deleteConversation(c.id)}
              >
                <Trash2 size={14} />
              </button>
            </div>
          ))}
        </div>
      ) : (
        <div
          className="custom-scroll flex-1 space-y-3 overflow-y-auto p-3"
          data-testid="assistant-messages"
          onClick={onListClick}
        >
          {messages.length === 0 && !p.busy && (
            <div className="flex flex-col items-center pt-6 text-center">
              <img src="/logo-watermark-light.png" alt="" className="mb-3 h-16 w-16 opacity-60" />
              <div className="text-sm font-semibold text-ink-900">{t('ai.greeting')}</div>
              <p className="mt-1 px-6 text-xs text-ink-500">{t('ai.greetingDescription')}</p>
              <div className="mt-4 flex w-full flex-col gap-1.5 px-4">
                {SUGGESTIONS.map((key) => (
                  <button
                    key={key}
                    type="button"
                    className="rounded-lg border border-ink-150 px-3 py-2 text-left text-xs text-ink-700 hover:bg-ink-50"
                    onClick={() => fill(t(key))}
                  >
                    {t(key)}
                  </button>
                ))}
              </div>
            </div>
          )}
          {messages.map((m) =>
            m.role === 'user' ? (
              <div key={m.id} className="flex justify-end" data-testid="user-message">
                <div className="max-w-[85%] whitespace-pre-wrap rounded-2xl rounded-tr-sm bg-indigo-600 px-3 py-2 text-sm text-white">
                  {m.content}
                </div>
              </div>
            ) : (
              assistantBubble(m)
            ),
          )}
          {p.busy && (
            <div className="flex flex-col items-start gap-1" data-testid="assistant-busy">
              {p.progress.length > 0 && (
                <div className="flex flex-wrap gap-1">
                  {p.progress.map((e) => (
                    <span
                      key={e.id}
                      className={`inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px] ${e.status === 'running' ? 'bg-ink-50 text-ink-600' : e.status === 'done' ? 'bg-green-50 text-green-700' : 'bg-red-50 text-red-700'}`}
                    >
                      {e.status === 'running' ? (
                        <Loader2 size={11} className="animate-spin" />
                      ) : e.status === 'done' ? (
                        <Check size={11} />
                      ) : (
                        <X size={11} />
                      )}
                      {toolLabel(e.name, t)}
                    </span>
                  ))}
                </div>
              )}
              <div className="flex items-center gap-2 rounded-2xl bg-ink-50 px-3 py-2 text-xs text-ink-500">
                <span className="assistant-dots" aria-hidden="true">
                  <span />
                  <span />
                  <span />
                </span>
                {t(`ai.status${p.statusIndex}`)}
              </div>
            </div>
          )}
          <div ref={endRef} />
        </div>
      )}
      {!p.showHistory && footer()}
      {confirmDialog}
    </div>
  );
}
