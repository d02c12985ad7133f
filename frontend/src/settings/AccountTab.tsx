// Account tab: pending invitations, password, data and privacy, about.
import { useTranslation } from 'react-i18next';
import { useRoleWords } from '../i18n/roleWords';
import { Link } from 'react-router-dom';
import { Download, Info, KeyRound, Mail, ShieldAlert } from 'lucide-react';
import { APP_VERSION } from '../app/version';
import { DELETE_WORD } from './settingsRules';
import { dangerButton, inputClass, primaryButton, secondaryButton, SettingsCard } from './SettingsCard';
import { useAccountTab } from './useSettings';

export function AccountTab() {
  const { t } = useTranslation('settings');
  const roles = useRoleWords();
  const a = useAccountTab();
  return (
    <div className="space-y-4">
      {a.pendingInvitations.length > 0 && (
        <SettingsCard
          icon={Mail}
          title={t('account.pendingInvitationsTitle')}
          description={t('account.pendingInvitationsDescription')}
          testId="pending-invitations"
        >
          <ul className="space-y-2">
            {a.pendingInvitations.map((inv) => (
              <li
                key={inv.id}
                className="flex items-center gap-3 rounded-lg border border-ink-100 p-3"
                data-testid="pending-invitation"
              >
                <span className="flex h-8 w-8 items-center justify-center rounded-lg bg-indigo-100 text-sm font-semibold text-indigo-700">
                  {inv.workspace_name.charAt(0).toUpperCase()}
                </span>
                <div className="min-w-0 flex-1">
                  <div className="truncate text-sm font-medium text-ink-900">{inv.workspace_name}</div>
                  <div className="text-xs text-ink-500">
                    {roles.label(inv.role)}
                    {inv.invited_by_name && (
                      <> · {t('account.pendingInvitationsInvitedBy', { name: inv.invited_by_name })}</>
                    )}
                  </div>
                </div>
                <button
                  type="button"
                  className={primaryButton}
                  disabled={a.accepting === inv.token}
                  onClick={() => void a.accept(inv)}
                >
                  {a.accepting === inv.token
                    ? t('account.pendingInvitationsAccepting')
                    : t('account.pendingInvitationsAccept')}
                </button>
              </li>
            ))}
          </ul>
        </SettingsCard>
      )}

      <SettingsCard
        icon={KeyRound}
        title={t('account.changePassword')}
        description={t('account.changePasswordDescription')}
      >
        <form
          className="grid max-w-md gap-3"
          data-testid="password-form"
          onSubmit={(e) => {
            e.preventDefault();
            void a.changePassword();
          }}
        >
          {(
            [
              ['current', t('account.currentPassword')],
              ['next', `${t('account.newPassword')} (${t('account.newPasswordHint')})`],
              ['confirmation', t('account.confirmNewPassword')],
            ] as const
          ).map(([field, label]) => (
            <label key={field} className="text-xs font-medium text-ink-600">
              {label}
              <input
                type="password"
                required
                className={`${inputClass} mt-1`}
                data-testid={`password-${field}`}
                value={a.password[field]}
                onChange={(e) => a.setPassword({ ...a.password, [field]: e.target.value })}
              />
            </label>
          ))}
          <div>
            <button type="submit" className={primaryButton} disabled={a.savingPassword}>
              {a.savingPassword ? t('account.saving') : t('account.updatePassword')}
            </button>
          </div>
        </form>
      </SettingsCard>

      <SettingsCard
        icon={ShieldAlert}
        title={t('account.dataPrivacy.title')}
        description={t('account.dataPrivacy.description')}
      >
        <div className="flex flex-wrap gap-2">
          <button type="button" className={secondaryButton} disabled={a.exporting} onClick={a.exportData}>
            <Download size={14} />
            {a.exporting ? t('account.dataPrivacy.exporting') : t('account.dataPrivacy.exportButton')}
          </button>
          <button
            type="button"
            className={dangerButton}
            data-testid="open-delete-account"
            onClick={() => a.setDeletion({ open: true, password: '', confirmation: '', running: false })}
          >
            {t('account.dataPrivacy.deleteButton')}
          </button>
        </div>
      </SettingsCard>

      <SettingsCard icon={Info} title={t('account.about')}>
        <div className="flex items-center gap-3">
          <img src="/logo-small.png" alt="Ombry" className="h-8 w-8 rounded-lg" />
          <div>
            <div className="text-sm font-semibold text-ink-900">
              Ombry <span className="font-normal text-ink-500">v{APP_VERSION}</span>
            </div>
            <p className="text-xs text-ink-500">
              {t('account.openSourceBlurb')}{' '}
              <Link to="/licenses" className="text-indigo-600 hover:underline">
                {t('account.openSourceLink')}
              </Link>
            </p>
          </div>
        </div>
      </SettingsCard>

      {a.deletion.open && (
        <div
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4"
          data-testid="delete-account-backdrop"
          onClick={(e) => {
            if (e.target === e.currentTarget && !a.deletion.running) a.setDeletion({ ...a.deletion, open: false });
          }}
        >
          <div
            role="dialog"
            aria-modal="true"
            className="w-full max-w-md rounded-xl bg-white p-5 shadow-modal"
            data-testid="delete-account-dialog"
          >
            <h2 className="text-base font-semibold text-ink-900">{t('account.dataPrivacy.deleteTitle')}</h2>
            <p className="mt-3 rounded-lg border border-red-200 bg-red-50 p-3 text-sm text-red-700">
              {t('account.dataPrivacy.deleteWarning')}
            </p>
            <label className="mt-3 block text-xs font-medium text-ink-600">
              {t('account.dataPrivacy.passwordLabel')}
              <input
                type="password"
                className={`${inputClass} mt-1`}
                data-testid="delete-account-password"
                value={a.deletion.password}
                onChange={(e) => a.setDeletion({ ...a.deletion, password: e.target.value })}
              />
              <span className="mt-1 block font-normal text-ink-400">{t('account.dataPrivacy.passwordHint')}</span>
            </label>
            <label className="mt-3 block text-xs font-medium text-ink-600">
              {t('account.dataPrivacy.confirmLabel')}
              <input
                className={`${inputClass} mt-1`}
                placeholder={DELETE_WORD}
                data-testid="delete-account-confirm"
                value={a.deletion.confirmation}
                onChange={(e) => a.setDeletion({ ...a.deletion, confirmation: e.target.value })}
              />
            </label>
            <div className="mt-4 flex justify-end gap-2">
              <button
                type="button"
                className={secondaryButton}
                disabled={a.deletion.running}
                onClick={() => a.setDeletion({ ...a.deletion, open: false })}
              >
                {t('account.dataPrivacy.cancel')}
              </button>
              <button
                type="button"
                className={dangerButton}
                data-testid="delete-account-submit"
                disabled={!a.canDelete}
                onClick={() => void a.deleteAccount()}
              >
                {a.deletion.running ? t('account.dataPrivacy.deleting') : t('account.dataPrivacy.deleteConfirmButton')}
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
