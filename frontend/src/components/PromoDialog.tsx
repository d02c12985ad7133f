// Thanks the user for a promotion the service applied at sign-up.
import { useTranslation } from 'react-i18next';
import { Check, X } from 'lucide-react';
import { usePromoStore } from '../stores/promoStore';
import { useShortcut } from '../workspace/shortcutDispatcher';

/** The expiry as a long local date, or null when it is not a valid date. */
export function formatPromoExpiry(expiresAt: string, language: string): string | null {
  const date = new Date(expiresAt);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleDateString(language, { year: 'numeric', month: 'long', day: 'numeric' });
}

export function PromoDialog() {
  const { t, i18n } = useTranslation('auth');
  const applied = usePromoStore((s) => s.applied);
  const dismiss = usePromoStore((s) => s.dismissPromo);

  useShortcut('dismissPromo', () => dismiss(), !!applied);

  if (!applied) return null;
  const validUntil = formatPromoExpiry(applied.expires_at, i18n.language);
  return (
    <div className="fixed inset-0 z-[80] flex items-center justify-center">
      <div className="absolute inset-0 bg-black/40 backdrop-blur-sm" data-testid="promo-backdrop" onClick={dismiss} />
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="promo-title"
        className="relative w-full max-w-sm rounded-2xl bg-white p-6 text-center shadow-modal"
      >
        <button
          type="button"
          aria-label={t('promo.close')}
          className="absolute right-3 top-3 text-ink-400 hover:text-ink-700"
          onClick={dismiss}
        >
          <X size={18} />
        </button>
        <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-green-100 text-green-600">
          <Check size={24} />
        </div>
        <h2 id="promo-title" className="mt-4 text-lg font-semibold text-ink-900">
          {t('promo.title')}
        </h2>
        <p className="mt-1 text-sm text-ink-600">{t('promo.thanksTo', { sponsor: applied.sponsor_name })}</p>
        <ul className="mt-4 space-y-1 text-left text-sm text-ink-700">
          <li>{t('promo.dailyCredits', { count: applied.daily_limit_credits })}</li>
          <li>{t('promo.weeklyCredits', { count: applied.weekly_limit_credits })}</li>
          {validUntil && <li>{t('promo.validUntil', { date: validUntil })}</li>}
        </ul>
        <button
          type="button"
          className="mt-5 w-full rounded-lg bg-indigo-600 py-2 text-sm font-medium text-white hover:bg-indigo-700"
          onClick={dismiss}
        >
          {t('promo.cta')}
        </button>
      </div>
    </div>
  );
}
