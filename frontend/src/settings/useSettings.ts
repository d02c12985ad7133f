// State and actions of the settings screen; the components only lay them out.
import { useState } from 'react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import {
  apiClient,
  IMAGE_COMPRESSION_KEY,
  messageOf,
  type Invitation,
  type Member,
  type Workspace,
  type WorkspaceRole,
} from '../api';
import { queryKeys } from '../app/queryClient';
import { invitationUrl } from '../account/siteLinks';
import i18n, { changeLanguage, currentLanguage, type Language } from '../i18n';
import { useAuthStore } from '../stores/authStore';
import { PAGE_WIDTHS, useLayoutStore, type PageWidth } from '../stores/layoutStore';
import { toast } from '../stores/toastStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { discardLocalData } from '../account/localData';
import {
  canManage,
  deletionConfirmed,
  imageChoiceOf,
  inviteAddress,
  LANGUAGE_LABELS,
  passwordProblem,
  shownTab,
  visibleTabs,
  type ImageChoice,
  type SettingsTab,
} from './settingsRules';

const failure = (error: unknown, fallback: string) => messageOf(error) || fallback;

export function useSettings() {
  const user = useAuthStore((s) => s.user);
  const workspace = useWorkspaceStore((s) => s.current);
  const [selected, setTab] = useState<SettingsTab>('account');
  const tabs = visibleTabs(user?.is_admin === true, workspace !== null);
  return { user, workspace, tabs, tab: shownTab(selected, tabs), setTab };
}

export function useAccountTab() {
  const { t } = useTranslation('settings');
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const pending = useQuery({
    queryKey: queryKeys.myPendingInvitations(),
    queryFn: () => apiClient.listMyPendingInvitations(),
  });
  const [accepting, setAccepting] = useState<string | null>(null);

  const accept = async (invitation: Invitation) => {
    setAccepting(invitation.token);
    try {
      await apiClient.acceptInvitation(invitation.token);
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.myPendingInvitations() }),
        queryClient.invalidateQueries({ queryKey: queryKeys.workspaces() }),
      ]);
      toast.success(t('account.pendingInvitationsAccepted', { workspace: invitation.workspace_name }));
    } catch (error) {
      toast.error(failure(error, t('account.pendingInvitationsAcceptFailed')));
    } finally {
      setAccepting(null);
    }
  };

  const [password, setPassword] = useState({ current: '', next: '', confirmation: '' });
  const [savingPassword, setSavingPassword] = useState(false);
  const changePassword = async () => {
    const problem = passwordProblem(password.next, password.confirmation);
    if (problem) {
      toast.error(t(`account.${problem}`));
      return;
    }
    setSavingPassword(true);
    try {
      await apiClient.changePassword(password.current, password.next);
      setPassword({ current: '', next: '', confirmation: '' });
      toast.success(t('account.passwordChanged'));
    } catch (error) {
      toast.error(failure(error, t('account.passwordChangeFailed')));
    } finally {
      setSavingPassword(false);
    }
  };

  const exportData = useMutation({
    mutationFn: () => apiClient.exportMyData(),
    onSuccess: () => toast.success(t('account.dataPrivacy.exportSuccess')),
    onError: (error) => toast.error(failure(error, t('account.dataPrivacy.exportFailed'))),
  });

  const [deletion, setDeletion] = useState<{ open: boolean; password: string; confirmation: string; running: boolean }>(
    {
      open: false,
      password: '',
      confirmation: '',
      running: false,
    },
  );
  const deleteAccount = async () => {
    if (!deletionConfirmed(deletion.confirmation)) return;
    setDeletion((d) => ({ ...d, running: true }));
    try {
      await apiClient.deleteAccount({ password: deletion.password, confirm: 'DELETE' });
      // The account is gone on the service: nothing queued can be sent any more.
      await discardLocalData().catch((e: unknown) => console.error('[settings] local data not removed:', e));
      useAuthStore.getState().setUser(null);
      toast.success(t('account.dataPrivacy.deleteSuccess'));
      navigate('/login', { replace: true });
    } catch (error) {
      toast.error(failure(error, t('account.dataPrivacy.deleteFailed')));
      setDeletion((d) => ({ ...d, running: false }));
    }
  };

  return {
    pendingInvitations: pending.data ?? [],
    accepting,
    accept,
    password,
    setPassword,
    savingPassword,
    changePassword,
    exporting: exportData.isPending,
    exportData: () => exportData.mutate(),
    deletion,
    setDeletion,
    canDelete: deletionConfirmed(deletion.confirmation) && !deletion.running,
    deleteAccount,
  };
}

export function useWorkspaceTab(workspace: Workspace) {
  const { t } = useTranslation('settings');
  const queryClient = useQueryClient();
  const manages = canManage(workspace.role);
  const membersKey = queryKeys.workspaceMembers(workspace.id);
  const invitationsKey = queryKeys.workspaceInvitations(workspace.id);
  const members = useQuery({ queryKey: membersKey, queryFn: () => apiClient.listWorkspaceMembers(workspace.id) });
  const invitations = useQuery({
    queryKey: invitationsKey,
    queryFn: () => apiClient.listInvitations(workspace.id),
    enabled: manages,
  });

  const run = async (work: () => Promise<unknown>, success: string, failed: string, key: readonly unknown[]) => {
    try {
      await work();
      toast.success(success);
    } catch (error) {
      toast.error(failure(error, failed));
    }
    await queryClient.invalidateQueries({ queryKey: key });
  };

  const changeRole = (member: Member, role: WorkspaceRole) =>
    run(
      () => apiClient.updateMemberRole(workspace.id, member.user_id, role),
      t('workspace.roleUpdated'),
      t('workspace.roleUpdateFailed'),
      membersKey,
    );
  const remove = (member: Member) =>
    run(
      () => apiClient.removeMember(workspace.id, member.user_id),
      `${t('workspace.memberRemoved')}: ${member.name}`,
      t('workspace.memberRemoveFailed'),
      membersKey,
    );

  const [invite, setInvite] = useState<{ email: string; role: WorkspaceRole }>({ email: '', role: 'member' });
  const [sending, setSending] = useState(false);
  const sendInvitation = async () => {
    const email = inviteAddress(invite.email);
    if (!email) {
      toast.error(t('workspace.inviteInvalidEmail'));
      return;
    }
    setSending(true);
    try {
      await apiClient.createInvitation(workspace.id, { email, role: invite.role });
      await queryClient.invalidateQueries({ queryKey: invitationsKey });
      toast.success(t('workspace.inviteSent', { email }));
      setInvite((i) => ({ ...i, email: '' }));
    } catch (error) {
      toast.error(failure(error, t('workspace.inviteFailed')));
    } finally {
      setSending(false);
    }
  };

  const copyLink = async (invitation: Invitation) => {
    try {
      await navigator.clipboard.writeText(invitationUrl(invitation.token));
      toast.success(t('workspace.linkCopied'));
    } catch (error) {
      toast.error(messageOf(error));
    }
  };
  const revoke = (invitation: Invitation) =>
    run(
      () => apiClient.revokeInvitation(workspace.id, invitation.id),
      `${t('workspace.revoked')}: ${invitation.email}`,
      t('workspace.revokeFailed'),
      invitationsKey,
    );

  return {
    manages,
    members: members.data ?? [],
    invitations: manages ? (invitations.data ?? []) : [],
    changeRole,
    remove,
    invite,
    setInvite,
    sending,
    sendInvitation,
    copyLink,
    revoke,
  };
}

export function usePreferencesTab() {
  const { t } = useTranslation('settings');
  const layout = useLayoutStore();
  const [language, setLanguage] = useState<Language>(currentLanguage());
  const [image, setImage] = useState<ImageChoice>(() => imageChoiceOf(localStorage.getItem(IMAGE_COMPRESSION_KEY)));

  const switches = [
    {
      id: 'confirmDelete',
      value: layout.confirmBeforeDelete,
      set: (v: boolean) => {
        layout.setConfirmBeforeDelete(v);
        toast.success(t(v ? 'preferences.confirmDeleteEnabled' : 'preferences.confirmDeleteDisabled'));
      },
    },
    {
      id: 'spellcheck',
      value: layout.editorSpellcheck,
      set: (v: boolean) => {
        layout.setEditorSpellcheck(v);
        toast.success(t(v ? 'preferences.spellcheckEnabled' : 'preferences.spellcheckDisabled'));
      },
    },
    {
      id: 'startWeekOnMonday',
      value: layout.startWeekOnMonday,
      set: (v: boolean) => {
        layout.setStartWeekOnMonday(v);
        toast.success(t(v ? 'preferences.weekStartsMonday' : 'preferences.weekStartsSunday'));
      },
    },
  ] as const;

  const setPageWidth = (width: PageWidth) => {
    layout.setDefaultPageWidth(width);
    const label = PAGE_WIDTHS.find((w) => w.width === width)?.label ?? width;
    toast.success(t('preferences.defaultPageWidthSet', { width: label }));
  };

  const chooseLanguage = async (next: Language) => {
    await changeLanguage(next);
    setLanguage(next);
    // This render's `t` still speaks the language being left.
    toast.success(i18n.getFixedT(next, 'settings')('preferences.languageSet', { language: LANGUAGE_LABELS[next] }));
  };

  const chooseImage = (choice: ImageChoice) => {
    if (choice === 'off') localStorage.removeItem(IMAGE_COMPRESSION_KEY);
    else localStorage.setItem(IMAGE_COMPRESSION_KEY, choice);
    setImage(choice);
    toast.success(choice === 'off' ? t('imageCompression.disabled') : t('imageCompression.setTo', { preset: choice }));
  };

  return { switches, pageWidth: layout.defaultPageWidth, setPageWidth, language, chooseLanguage, image, chooseImage };
}
