// What the settings screen shows and allows, apart from React.
import type { Member, WorkspaceRole } from '../api';
import type { CompressionPreset } from '../api';

export type SettingsTab = 'account' | 'workspace' | 'preferences' | 'ai' | 'admin';

/** In display order. */
export const SETTINGS_TABS: readonly SettingsTab[] = ['account', 'workspace', 'preferences', 'ai', 'admin'];

export function visibleTabs(isAdmin: boolean, hasWorkspace: boolean): SettingsTab[] {
  return SETTINGS_TABS.filter((tab) => (tab === 'admin' ? isAdmin : tab === 'workspace' ? hasWorkspace : true));
}

/** A selected tab that is not on show falls back to the account tab. */
export function shownTab(selected: SettingsTab, visible: readonly SettingsTab[]): SettingsTab {
  return visible.includes(selected) ? selected : 'account';
}

export function canManage(role: WorkspaceRole | undefined): boolean {
  return role === 'owner' || role === 'admin';
}

/** Role selector and remove button, or only a badge: never on the owner's row nor one's own. */
export function memberHasControls(
  viewerRole: WorkspaceRole | undefined,
  viewerId: string | undefined,
  member: Member,
): boolean {
  return canManage(viewerRole) && member.user_id !== viewerId && member.role !== 'owner';
}

export function memberInitial(name: string | undefined): string {
  const first = (name ?? '').trim().charAt(0);
  return first ? first.toUpperCase() : '?';
}

export const DELETE_WORD = 'DELETE';

export function deletionConfirmed(typed: string): boolean {
  return typed.trim().toUpperCase() === DELETE_WORD;
}

export const MIN_PASSWORD_LENGTH = 8;

export type PasswordProblem = 'passwordTooShort' | 'passwordMismatch';

export function passwordProblem(next: string, confirmation: string): PasswordProblem | null {
  if (next.length < MIN_PASSWORD_LENGTH) return 'passwordTooShort';
  if (next !== confirmation) return 'passwordMismatch';
  return null;
}

/** The address to invite, trimmed, or null when it cannot be one. */
export function inviteAddress(raw: string): string | null {
  const email = raw.trim();
  return email !== '' && email.includes('@') ? email : null;
}

export const INVITE_ROLES: readonly WorkspaceRole[] = ['member', 'admin', 'guest'];
export const MEMBER_ROLES: readonly WorkspaceRole[] = ['admin', 'member', 'guest'];

export type ImageChoice = 'off' | CompressionPreset;
export const IMAGE_CHOICES: readonly ImageChoice[] = ['off', 'high', 'medium', 'low'];

export function imageChoiceOf(stored: string | null): ImageChoice {
  return stored === 'high' || stored === 'medium' || stored === 'low' ? stored : 'off';
}

export const LANGUAGE_LABELS = { en: 'English', fr: 'Français' } as const;
