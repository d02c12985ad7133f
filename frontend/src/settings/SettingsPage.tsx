// The settings screen: page head, tab strip, the selected tab.
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { Bot, Shield, SlidersHorizontal, User, Users, type LucideIcon } from 'lucide-react';
import { AccountTab } from './AccountTab';
import { AiSettingsTab } from './AiSettingsTab';
import { PreferencesTab } from './PreferencesTab';
import { primaryButton, SettingsCard } from './SettingsCard';
import type { SettingsTab } from './settingsRules';
import { useSettings } from './useSettings';
import { WorkspaceTab } from './WorkspaceTab';

const TAB_ICONS: Record<SettingsTab, LucideIcon> = {
  account: User,
  workspace: Users,
  preferences: SlidersHorizontal,
  ai: Bot,
  admin: Shield,
};

export default function SettingsPage() {
  const { t } = useTranslation('settings');
  const navigate = useNavigate();
  const s = useSettings();
  return (
    <div className="mx-auto max-w-3xl px-6 py-8" data-testid="settings-screen">
      <div className="mb-6">
        <div className="text-xs font-semibold uppercase tracking-wide text-indigo-600">{t('header.eyebrow')}</div>
        <h1 className="mt-1 text-2xl font-semibold text-ink-900">{t('header.title')}</h1>
        <p className="mt-1 text-sm text-ink-500">{t('header.subtitle')}</p>
      </div>
      {/* Long tab names (French) wrap the strip to a second row rather than a word to a second line. */}
      <div role="tablist" className="mb-6 flex flex-wrap gap-x-1 border-b border-ink-150">
        {s.tabs.map((id) => {
          const Icon = TAB_ICONS[id];
          const active = id === s.tab;
          return (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={active}
              data-testid={`settings-tab-${id}`}
              className={`-mb-px inline-flex shrink-0 items-center gap-1.5 whitespace-nowrap border-b-2 px-2.5 py-2 text-sm ${active ? 'border-indigo-600 font-medium text-indigo-700' : 'border-transparent text-ink-500 hover:text-ink-800'}`}
              onClick={() => s.setTab(id)}
            >
              <Icon size={15} className="shrink-0" />
              {t(`tabs.${id}`)}
            </button>
          );
        })}
      </div>
      {s.tab === 'account' && <AccountTab />}
      {s.tab === 'workspace' && s.workspace && <WorkspaceTab workspace={s.workspace} />}
      {s.tab === 'preferences' && <PreferencesTab />}
      {s.tab === 'ai' && <AiSettingsTab />}
      {s.tab === 'admin' && (
        <SettingsCard icon={Shield} title={t('admin.title')} description={t('admin.description')} accent>
          <button
            type="button"
            className={primaryButton}
            data-testid="open-admin"
            onClick={() => navigate('/app/admin')}
          >
            {t('admin.openPanel')}
          </button>
        </SettingsCard>
      )}
    </div>
  );
}
