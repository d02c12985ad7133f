// Three steps to a Google key, in a dialog; closing it starts it over.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AlertTriangle, ExternalLink, X } from 'lucide-react';
import { GOOGLE_AGE_HELP_URL, GOOGLE_KEY_CONSOLE_URL } from '../assistant/aiCatalogue';
import { primaryButton, secondaryButton } from './SettingsCard';

const STEPS = [1, 2, 3] as const;

function Outside({ href, children }: { href: string; children: React.ReactNode }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      className="inline-flex items-center gap-1 text-indigo-600 hover:underline"
    >
      {children}
      <ExternalLink size={12} />
    </a>
  );
}

export function ApiKeyTutorial({ onClose }: { onClose(): void }) {
  const { t } = useTranslation('settings');
  const [step, setStep] = useState(1);
  const close = () => {
    setStep(1);
    onClose();
  };
  const k = (key: string) => t(`ai.apiKeyTutorial.${key}`);
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/40"
      data-testid="api-key-tutorial"
      onClick={close}
    >
      <div
        role="dialog"
        aria-modal="true"
        className="w-[440px] rounded-xl bg-white p-5 shadow-xl"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-base font-semibold text-ink-900">{k('title')}</h2>
          <button
            type="button"
            title={k('close')}
            aria-label={k('close')}
            className="rounded p-1 text-ink-400 hover:bg-ink-50"
            onClick={close}
          >
            <X size={16} />
          </button>
        </div>
        <div className="mb-1 flex gap-1">
          {STEPS.map((s) => (
            <div key={s} className={`h-1 flex-1 rounded ${s <= step ? 'bg-indigo-600' : 'bg-ink-150'}`} />
          ))}
        </div>
        <p className="mb-4 text-xs text-ink-500">
          {t('ai.apiKeyTutorial.stepOf', { current: step, total: STEPS.length })}
        </p>
        <div className="min-h-[96px] text-sm text-ink-700" data-testid="tutorial-step">
          <h3 className="mb-1 font-medium text-ink-900">{k(`step${step}Title`)}</h3>
          <p>{k(`step${step}Body`)}</p>
          {step === 1 && (
            <p className="mt-2">
              <Outside href={GOOGLE_KEY_CONSOLE_URL}>{k('step1Link')}</Outside>
            </p>
          )}
          <p className="mt-2 text-xs text-ink-500">{k(`step${step}Hint`)}</p>
        </div>
        <div className="mt-4 rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs text-amber-900">
          <div className="mb-1 flex items-center gap-1 font-medium">
            <AlertTriangle size={13} />
            {k('troubleTitle')}
          </div>
          <p>{k('troubleBody')}</p>
          <p className="mt-1">
            <Outside href={GOOGLE_AGE_HELP_URL}>{k('troubleLink')}</Outside>
          </p>
        </div>
        <div className="mt-4 flex justify-between">
          <button type="button" className={secondaryButton} disabled={step === 1} onClick={() => setStep((s) => s - 1)}>
            {k('previous')}
          </button>
          {step < STEPS.length ? (
            <button type="button" className={primaryButton} onClick={() => setStep((s) => s + 1)}>
              {k('next')}
            </button>
          ) : (
            <button type="button" className={primaryButton} onClick={close}>
              {k('done')}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
