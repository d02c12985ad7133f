// Preferences tab: device-only switches, page width, language, image compression.
import { useTranslation } from 'react-i18next';
import { ImageDown, SlidersHorizontal } from 'lucide-react';
import { LANGUAGES, type Language } from '../i18n';
import { PAGE_WIDTHS, type PageWidth } from '../stores/layoutStore';
import { IMAGE_CHOICES, LANGUAGE_LABELS, type ImageChoice } from './settingsRules';
import { SettingsCard } from './SettingsCard';
import { usePreferencesTab } from './useSettings';

const IMAGE_KEYS: Record<ImageChoice, 'Off' | 'High' | 'Medium' | 'Low'> = {
  off: 'Off',
  high: 'High',
  medium: 'Medium',
  low: 'Low',
};

function Row({ title, description, children }: { title: string; description: string; children: React.ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 py-3">
      <div>
        <div className="text-sm font-medium text-ink-900">{title}</div>
        <div className="text-xs text-ink-500">{description}</div>
      </div>
      {children}
    </div>
  );
}

export function PreferencesTab() {
  const { t } = useTranslation('settings');
  const p = usePreferencesTab();
  return (
    <div className="space-y-4">
      <SettingsCard icon={SlidersHorizontal} title={t('preferences.title')} description={t('preferences.description')}>
        <p className="mb-1 text-xs text-ink-400">{t('preferences.deviceOnly')}</p>
        <div className="divide-y divide-ink-100">
          {p.switches.map((s) => (
            <Row key={s.id} title={t(`preferences.${s.id}`)} description={t(`preferences.${s.id}Description`)}>
              <button
                type="button"
                role="switch"
                aria-checked={s.value}
                data-testid={`switch-${s.id}`}
                className={`relative h-5 w-9 rounded-full transition ${s.value ? 'bg-indigo-600' : 'bg-ink-200'}`}
                onClick={() => s.set(!s.value)}
              >
                <span
                  className={`absolute top-0.5 h-4 w-4 rounded-full bg-white transition ${s.value ? 'left-4' : 'left-0.5'}`}
                />
              </button>
            </Row>
          ))}
          <Row title={t('preferences.defaultPageWidth')} description={t('preferences.defaultPageWidthDescription')}>
            <select
              className="rounded-md border border-ink-200 bg-white px-2 py-1 text-sm"
              data-testid="page-width"
              value={p.pageWidth}
              onChange={(e) => p.setPageWidth(e.target.value as PageWidth)}
            >
              {PAGE_WIDTHS.map((w) => (
                <option key={w.width} value={w.width}>
                  {w.label}
                </option>
              ))}
            </select>
          </Row>
          <Row title={t('preferences.language')} description={t('preferences.languageDescription')}>
            <select
              className="rounded-md border border-ink-200 bg-white px-2 py-1 text-sm"
              data-testid="language"
              value={p.language}
              onChange={(e) => void p.chooseLanguage(e.target.value as Language)}
            >
              {LANGUAGES.map((l) => (
                <option key={l} value={l}>
                  {LANGUAGE_LABELS[l]}
                </option>
              ))}
            </select>
          </Row>
        </div>
      </SettingsCard>

      <SettingsCard
        icon={ImageDown}
        title={t('imageCompression.title')}
        description={t('imageCompression.description')}
      >
        <p className="mb-3 text-xs text-ink-500">{t('imageCompression.hint')}</p>
        <div className="grid grid-cols-2 gap-2" data-testid="image-compression">
          {IMAGE_CHOICES.map((choice) => (
            <button
              key={choice}
              type="button"
              aria-pressed={p.image === choice}
              data-testid={`image-${choice}`}
              className={`rounded-lg border p-3 text-left ${p.image === choice ? 'border-indigo-400 bg-indigo-50' : 'border-ink-150 hover:bg-ink-50'}`}
              onClick={() => p.chooseImage(choice)}
            >
              <div className="text-sm font-medium text-ink-900">
                {t(`imageCompression.preset${IMAGE_KEYS[choice]}`)}
              </div>
              <div className="text-xs text-ink-500">{t(`imageCompression.preset${IMAGE_KEYS[choice]}Description`)}</div>
            </button>
          ))}
        </div>
      </SettingsCard>
    </div>
  );
}
