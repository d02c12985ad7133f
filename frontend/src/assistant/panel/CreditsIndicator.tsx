// The day's credits of the instance-provided mode.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient } from '../../api';
import { creditSummary } from './panelRules';

type Usage = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; used: number; limit: number };

const LEVEL_COLORS = { low: 'bg-green-500', medium: 'bg-amber-500', high: 'bg-red-500' } as const;

export function CreditsIndicator({ reload }: { reload: number }) {
  const { t } = useTranslation('common');
  const [usage, setUsage] = useState<Usage>({ state: 'loading' });
  const [pulse, setPulse] = useState(false);
  const lastUsed = useRef<number | null>(null);

  useEffect(() => {
    let live = true;
    apiClient
      .getAIUsage()
      .then((u) => {
        if (!live) return;
        const used = Number(u.daily?.used) || 0;
        if (lastUsed.current !== null && lastUsed.current !== used) setPulse(true);
        lastUsed.current = used;
        setUsage({ state: 'ready', used, limit: Number(u.daily?.limit) || 0 });
      })
      .catch(() => live && setUsage({ state: 'failed' }));
    return () => {
      live = false;
    };
  }, [reload]);

  useEffect(() => {
    if (!pulse) return undefined;
    const timer = setTimeout(() => setPulse(false), 800);
    return () => clearTimeout(timer);
  }, [pulse]);

  if (usage.state === 'failed')
    return (
      <div className="flex items-center gap-1.5 px-3 py-1 text-xs text-ink-500" data-testid="credits">
        <span className="h-2 w-2 rounded-full bg-red-500" />
        {t('ai.creditsFetchError')}
      </div>
    );
  if (usage.state === 'loading')
    return (
      <div className="flex items-center gap-1.5 px-3 py-1 text-xs text-ink-500" data-testid="credits">
        <span className="h-2 w-2 animate-pulse rounded-full bg-green-500" />
        {t('ai.builtinMode')}
      </div>
    );
  const summary = creditSummary(usage.used, usage.limit);
  return (
    <div className="px-3 py-1 text-xs text-ink-500" data-testid="credits">
      <div className="flex justify-between">
        <span>{t('ai.builtinMode')}</span>
        <span>{t('ai.creditsToday', { used: usage.used, limit: usage.limit })}</span>
      </div>
      <div className="my-1 h-1 overflow-hidden rounded bg-ink-100">
        <div
          className={`h-full ${LEVEL_COLORS[summary.level]} ${pulse ? 'animate-pulse' : ''}`}
          style={{ width: `${summary.share}%` }}
        />
      </div>
      <div>{t('ai.creditsRemaining', { remaining: summary.remaining })}</div>
    </div>
  );
}
