// The AI tab: enabling the assistant, access mode, own-key provider, model and key, confirmations.
import { useTranslation } from 'react-i18next';
import { Bot, Check, Eye, EyeOff, KeyRound, Loader2, ShieldCheck, X } from 'lucide-react';
import { PROVIDERS, tierBadge } from '../assistant/aiCatalogue';
import { modelDescription } from '../assistant/modelDescription';
import type { AccessMode } from '../assistant/aiPersistence';
import { ApiKeyTutorial } from './ApiKeyTutorial';
import { inputClass, secondaryButton, SettingsCard } from './SettingsCard';
import { useAiSettingsTab } from './useAiSettingsTab';

const BADGE_CLASSES = {
  purple: 'bg-purple-100 text-purple-700',
  blue: 'bg-blue-100 text-blue-700',
  green: 'bg-green-100 text-green-700',
  grey: 'bg-ink-100 text-ink-600',
} as const;

export function TierBadge({ tier }: { tier: string }) {
  const badge = tierBadge(tier);
  return (
    <span className={`rounded px-1.5 py-0.5 text-[10px] font-medium ${BADGE_CLASSES[badge.color]}`}>{badge.label}</span>
  );
}

function Switch({ value, onChange, testId }: { value: boolean; onChange(v: boolean): void; testId: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      data-testid={testId}
      className={`relative h-5 w-9 shrink-0 rounded-full transition ${value ? 'bg-indigo-600' : 'bg-ink-200'}`}
      onClick={() => onChange(!value)}
    >
      <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white transition ${value ? 'left-4' : 'left-0.5'}`} />
    </button>
  );
}

function SwitchRow({
  title,
  description,
  value,
  onChange,
  testId,
}: {
  title: string;
  description: string;
  value: boolean;
  onChange(v: boolean): void;
  testId: string;
}) {
  return (
    <div className="flex items-center justify-between gap-4 py-2">
      <div>
        <div className="text-sm font-medium text-ink-900">{title}</div>
        <div className="text-xs text-ink-500">{description}</div>
      </div>
      <Switch value={value} onChange={onChange} testId={testId} />
    </div>
  );
}

const MODES: { id: AccessMode; label: string; description: string }[] = [
  { id: 'builtin', label: 'accessModeBuiltin', description: 'accessModeBuiltinDesc' },
  { id: 'byok', label: 'accessModeBYOK', description: 'accessModeBYOKDesc' },
];

export function AiSettingsTab() {
  const { t } = useTranslation('settings');
  const s = useAiSettingsTab();
  return (
    <div className="space-y-4" data-testid="ai-settings">
      <SettingsCard icon={Bot} title={t('ai.featuresTitle')} description={t('ai.description')}>
        <SwitchRow
          title={t('ai.enableLabel')}
          description={t('ai.enableDescription')}
          value={s.enabled}
          onChange={s.setEnabled}
          testId="switch-ai-enabled"
        />
      </SettingsCard>

      {s.enabled && (
        <SettingsCard icon={KeyRound} title={t('ai.accessMode')}>
          <div className="grid grid-cols-2 gap-2">
            {MODES.map((mode) => (
              <button
                key={mode.id}
                type="button"
                aria-pressed={s.accessMode === mode.id}
                data-testid={`access-mode-${mode.id}`}
                className={`relative rounded-lg border p-3 text-left ${s.accessMode === mode.id ? 'border-indigo-400 bg-indigo-50' : 'border-ink-150 hover:bg-ink-50'}`}
                onClick={() => s.setAccessMode(mode.id)}
              >
                {s.accessMode === mode.id && <Check size={14} className="absolute right-2 top-2 text-indigo-600" />}
                <div className="text-sm font-medium text-ink-900">{t(`ai.${mode.label}`)}</div>
                <div className="text-xs text-ink-500">{t(`ai.${mode.description}`)}</div>
              </button>
            ))}
          </div>

          {s.accessMode === 'byok' && (
            <div className="mt-5 space-y-5">
              <div>
                <div className="mb-1 text-sm font-medium text-ink-900">{t('ai.provider')}</div>
                <select
                  className="rounded-md border border-ink-200 bg-white px-2 py-1 text-sm"
                  data-testid="ai-provider"
                  value={s.provider}
                  onChange={(e) => s.chooseProvider(e.target.value as (typeof PROVIDERS)[number]['id'])}
                >
                  {PROVIDERS.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.label}
                    </option>
                  ))}
                </select>
              </div>

              <div>
                <div className="mb-1 text-sm font-medium text-ink-900">{t('ai.model')}</div>
                <div className="space-y-2">
                  {s.models.map((m) => (
                    <button
                      key={m.id}
                      type="button"
                      aria-pressed={s.model === m.id}
                      data-testid={`ai-model-${m.id}`}
                      className={`relative block w-full rounded-lg border p-3 text-left ${s.model === m.id ? 'border-indigo-400 bg-indigo-50' : 'border-ink-150 hover:bg-ink-50'}`}
                      onClick={() => s.setModel(m.id)}
                    >
                      <div className="flex items-center gap-2 text-sm font-medium text-ink-900">
                        {m.label}
                        <TierBadge tier={m.tier} />
                        {s.model === m.id && <Check size={14} className="ml-auto text-indigo-600" />}
                      </div>
                      <div className="text-xs text-ink-500">{modelDescription(t, m)}</div>
                      <div className="mt-0.5 font-mono text-[10px] text-ink-400">{m.id}</div>
                    </button>
                  ))}
                </div>
                <p className="mt-2 text-xs text-ink-500">{t('ai.freeTierNote')}</p>
              </div>

              <div>
                <div className="mb-1 flex items-center justify-between">
                  <span className="text-sm font-medium text-ink-900">{t('ai.apiKey')}</span>
                  <button
                    type="button"
                    className="text-xs text-indigo-600 hover:underline"
                    data-testid="open-key-tutorial"
                    onClick={s.openTutorial}
                  >
                    {t('ai.apiKeyTutorial.trigger')}
                  </button>
                </div>
                <div className="flex gap-2">
                  <div className="relative flex-1">
                    <input
                      type={s.showKey ? 'text' : 'password'}
                      autoComplete="off"
                      spellCheck={false}
                      data-testid="ai-api-key"
                      className={`${inputClass} pr-9`}
                      placeholder={s.keyPlaceholder}
                      value={s.apiKey}
                      onChange={(e) => s.typeKey(e.target.value)}
                      onBlur={s.leaveKey}
                    />
                    <button
                      type="button"
                      title={t(s.showKey ? 'ai.hideKey' : 'ai.showKey')}
                      aria-label={t(s.showKey ? 'ai.hideKey' : 'ai.showKey')}
                      className="absolute right-2 top-2 text-ink-400 hover:text-ink-700"
                      onClick={s.toggleShowKey}
                    >
                      {s.showKey ? <EyeOff size={16} /> : <Eye size={16} />}
                    </button>
                  </div>
                  <button
                    type="button"
                    className={secondaryButton}
                    data-testid="ai-test"
                    disabled={s.test.status === 'testing' || s.apiKey.trim() === ''}
                    onClick={() => void s.runTest()}
                  >
                    {s.test.status === 'testing' ? (
                      <Loader2 size={14} className="animate-spin" />
                    ) : s.test.status === 'ok' ? (
                      <Check size={14} className="text-green-600" />
                    ) : s.test.status === 'failed' ? (
                      <X size={14} className="text-red-600" />
                    ) : null}
                    {t(s.test.status === 'testing' ? 'ai.testing' : 'ai.test')}
                  </button>
                </div>
                <p className="mt-1 text-xs text-ink-500">{t('ai.apiKeyHint')}</p>
                {s.keyError && (
                  <p className="mt-1 text-xs text-red-600" data-testid="ai-key-error">
                    {s.keyError}
                  </p>
                )}
                {s.test.status === 'failed' && (
                  <p className="mt-1 text-xs text-red-600" data-testid="ai-test-error">
                    {s.test.error}
                  </p>
                )}
              </div>
            </div>
          )}
        </SettingsCard>
      )}

      {s.enabled && (
        <SettingsCard icon={ShieldCheck} title={t('ai.confirmDestructive')}>
          <SwitchRow
            title={t('ai.confirmDestructive')}
            description={t('ai.confirmDestructiveDescription')}
            value={s.confirmDestructive}
            onChange={s.setConfirmDestructive}
            testId="switch-ai-confirm"
          />
        </SettingsCard>
      )}
      {s.tutorialOpen && <ApiKeyTutorial onClose={s.closeTutorial} />}
    </div>
  );
}
