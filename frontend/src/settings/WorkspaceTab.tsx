// Workspace tab: members with their roles, and invitations for those who manage the workspace.
import { useTranslation } from 'react-i18next';
import { Link2, Trash2, UserPlus, Users } from 'lucide-react';
import type { Workspace, WorkspaceRole } from '../api';
import { useRoleWords } from '../i18n/roleWords';
import { useAuthStore } from '../stores/authStore';
import { INVITE_ROLES, MEMBER_ROLES, memberHasControls, memberInitial } from './settingsRules';
import { inputClass, primaryButton, SettingsCard } from './SettingsCard';
import { useWorkspaceTab } from './useSettings';

export function WorkspaceTab({ workspace }: { workspace: Workspace }) {
  const { t } = useTranslation('settings');
  const me = useAuthStore((s) => s.user);
  const w = useWorkspaceTab(workspace);
  const roles = useRoleWords();
  const roleLabel = (role: WorkspaceRole) => roles.label(role);
  return (
    <div className="space-y-4">
      <SettingsCard
        icon={Users}
        title={t('workspace.membersTitle')}
        description={`${t('workspace.membersDescription')} ${workspace.name} · ${roles.inSentence(workspace.role)}`}
      >
        <ul className="divide-y divide-ink-100" data-testid="member-list">
          {w.members.map((m) => (
            <li key={m.user_id} className="flex items-center gap-3 py-2.5" data-testid="member-row" data-user={m.email}>
              <span className="flex h-8 w-8 items-center justify-center rounded-full bg-ink-100 text-sm font-semibold text-ink-700">
                {memberInitial(m.name)}
              </span>
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm font-medium text-ink-900">
                  {m.name} {m.user_id === me?.id && <span className="text-ink-400">{t('workspace.you')}</span>}
                </div>
                <div className="truncate text-xs text-ink-500">{m.email}</div>
              </div>
              {memberHasControls(workspace.role, me?.id, m) ? (
                <>
                  <select
                    className="rounded-md border border-ink-200 bg-white px-2 py-1 text-xs"
                    data-testid="member-role"
                    value={m.role}
                    onChange={(e) => void w.changeRole(m, e.target.value as WorkspaceRole)}
                  >
                    {MEMBER_ROLES.map((r) => (
                      <option key={r} value={r}>
                        {roleLabel(r)}
                      </option>
                    ))}
                  </select>
                  <button
                    type="button"
                    title={t('workspace.removeTooltip')}
                    data-testid="member-remove"
                    className="rounded p-1.5 text-ink-400 hover:bg-red-50 hover:text-red-600"
                    onClick={() => void w.remove(m)}
                  >
                    <Trash2 size={14} />
                  </button>
                </>
              ) : (
                <span className="rounded-full bg-ink-100 px-2 py-0.5 text-xs text-ink-600" data-testid="member-badge">
                  {roleLabel(m.role)}
                </span>
              )}
            </li>
          ))}
        </ul>
      </SettingsCard>

      <SettingsCard
        icon={UserPlus}
        title={t('workspace.inviteTitle')}
        description={t('workspace.inviteDescription')}
        testId="invite-card"
      >
        {!w.manages ? (
          <p className="text-sm text-ink-500" data-testid="only-admins">
            {t('workspace.onlyAdminsManage')}
          </p>
        ) : (
          <>
            <form
              className="flex flex-wrap gap-2"
              onSubmit={(e) => {
                e.preventDefault();
                void w.sendInvitation();
              }}
            >
              <input
                className={`${inputClass} min-w-[12rem] flex-1`}
                placeholder={t('workspace.inviteEmailPlaceholder')}
                data-testid="invite-email"
                value={w.invite.email}
                onChange={(e) => w.setInvite({ ...w.invite, email: e.target.value })}
              />
              <select
                className="rounded-lg border border-ink-200 bg-white px-2 text-sm"
                data-testid="invite-role"
                value={w.invite.role}
                onChange={(e) => w.setInvite({ ...w.invite, role: e.target.value as WorkspaceRole })}
              >
                {INVITE_ROLES.map((r) => (
                  <option key={r} value={r}>
                    {roleLabel(r)}
                  </option>
                ))}
              </select>
              <button type="submit" className={primaryButton} disabled={w.sending} data-testid="invite-send">
                {w.sending ? t('workspace.inviteSending') : t('workspace.inviteButton')}
              </button>
            </form>
            {w.invitations.length > 0 && (
              <div className="mt-4">
                <h3 className="mb-2 text-xs font-semibold uppercase tracking-wide text-ink-500">
                  {t('workspace.pendingInvitations')}
                </h3>
                <ul className="space-y-1.5">
                  {w.invitations.map((inv) => (
                    <li
                      key={inv.id}
                      className="flex items-center gap-2 rounded-lg border border-ink-100 px-3 py-2 text-sm"
                      data-testid="workspace-invitation"
                    >
                      <span className="min-w-0 flex-1 truncate">{inv.email}</span>
                      <span className="text-xs text-ink-500">{roleLabel(inv.role)}</span>
                      <span className="text-xs text-ink-400">
                        {t('workspace.expiresOn', { date: new Date(inv.expires_at).toLocaleDateString() })}
                      </span>
                      <button
                        type="button"
                        title={t('workspace.copyLinkTooltip')}
                        className="rounded p-1 text-ink-500 hover:bg-ink-100"
                        onClick={() => void w.copyLink(inv)}
                      >
                        <Link2 size={14} />
                        <span className="sr-only">{t('workspace.copyLink')}</span>
                      </button>
                      <button
                        type="button"
                        title={t('workspace.revokeTooltip')}
                        className="rounded p-1 text-ink-400 hover:bg-red-50 hover:text-red-600"
                        onClick={() => void w.revoke(inv)}
                      >
                        <Trash2 size={14} />
                      </button>
                    </li>
                  ))}
                </ul>
              </div>
            )}
          </>
        )}
      </SettingsCard>
    </div>
  );
}
