// Shown in the message of a rate-limited turn: what happened and which models to switch to.
import { useTranslation } from 'react-i18next';
import type { KeyProviderId } from '../aiCatalogue';
import { useAiStore } from '../aiStore';
import type { RateLimitMark } from '../conversation';
import { creditLimitSuggestions, rateLimitSuggestions } from './panelRules';

const button = 'rounded-md border border-ink-200 bg-white px-2 py-1 text-xs hover:bg-ink-50';

export function RateLimitNotice({
  mark,
  onSwitch,
  onSetUpKey,
}: {
  mark: RateLimitMark;
  onSwitch(provider: KeyProviderId, model: string, toOwnKey: boolean): void;
  onSetUpKey(): void;
}) {
  const { t } = useTranslation('common');
  const ai = useAiStore();
  if (ai.accessMode === 'builtin') {
    const suggestions = creditLimitSuggestions(ai.apiKeys);
    return (
      <div
        className="rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs text-amber-900"
        data-testid="rate-limit-notice"
      >
        <div className="font-medium">{t('ai.creditLimitReachedTitle')}</div>
        <p>
          {t('ai.creditLimitReachedDescription')}
          {suggestions.length > 0 && ` ${t('ai.creditLimitSwitchByok')}`}
        </p>
        <div className="mt-2 flex flex-wrap gap-1">
          {suggestions.length > 0 ? (
            suggestions.map((s) => (
              <button
                key={`${s.provider}-${s.model.id}`}
                type="button"
                className={button}
                onClick={() => onSwitch(s.provider, s.model.id, true)}
              >
                {s.model.label}
              </button>
            ))
          ) : (
            <button type="button" className={button} data-testid="set-up-own-key" onClick={onSetUpKey}>
              {t('ai.setupOwnApiKey')}
            </button>
          )}
        </div>
      </div>
    );
  }
  const suggestions = rateLimitSuggestions(ai.provider, mark.model, ai.model);
  return (
    <div
      className="rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs text-amber-900"
      data-testid="rate-limit-notice"
    >
      <div className="font-medium">{t('ai.rateLimitReached')}</div>
      <p>
        {t('ai.rateLimitDescription', { model: mark.model })}
        {mark.retryAfterSeconds !== null &&
          mark.retryAfterSeconds > 0 &&
          ` ${t('ai.rateLimitRetry', { seconds: mark.retryAfterSeconds })}`}{' '}
        {t('ai.rateLimitSwitch')}
      </p>
      {suggestions.length > 0 && (
        <div className="mt-2 flex flex-wrap gap-1">
          {suggestions.map((m) => (
            <button key={m.id} type="button" className={button} onClick={() => onSwitch(ai.provider, m.id, false)}>
              {m.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
