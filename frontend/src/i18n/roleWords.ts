// The words for a member's role in a workspace: a label ("Owner", in badges and selectors) and the
// word inside a sentence ("owner", "You will join as member."). A role this client does not know
// (a newer service's) is shown as the service sent it.
import { useTranslation } from 'react-i18next';

const KNOWN_ROLES = ['owner', 'admin', 'member', 'guest'] as const;

export type RoleForm = 'label' | 'inSentence';

/** The catalogue key of `role` in `form`, or null for a role without one. */
export function roleWordKey(role: string, form: RoleForm): string | null {
  if (!(KNOWN_ROLES as readonly string[]).includes(role)) return null;
  return form === 'label'
    ? `settings:workspace.role${role.charAt(0).toUpperCase()}${role.slice(1)}`
    : `common:roleInSentence.${role}`;
}

/** Both forms in the current language, following its changes. */
export function useRoleWords(): { label(role: string): string; inSentence(role: string): string } {
  const { t } = useTranslation(['settings', 'common']);
  const word = (role: string, form: RoleForm) => {
    const key = roleWordKey(role, form);
    return key ? t(key) : role;
  };
  return { label: (role) => word(role, 'label'), inSentence: (role) => word(role, 'inSentence') };
}
