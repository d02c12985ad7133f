// Accepting a workspace invitation, for signed-in users and for visitors.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useRoleWords } from '../i18n/roleWords';
import { Link, useNavigate, useParams } from 'react-router-dom';
import { apiClient, messageOf, type Invitation } from '../api';
import { useAuthStore } from '../stores/authStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { withNext } from './nextTarget';

const button = 'inline-flex flex-1 items-center justify-center rounded-lg px-3 py-2 text-sm font-medium';
const primary = `${button} bg-indigo-600 text-white hover:bg-indigo-700 disabled:cursor-not-allowed disabled:opacity-50`;
const secondary = `${button} border border-ink-200 bg-white text-ink-700 hover:bg-ink-50`;

export default function InvitationPage() {
  const { t } = useTranslation('auth');
  const roles = useRoleWords();
  const { token = '' } = useParams();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const [invitation, setInvitation] = useState<Invitation | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [accepting, setAccepting] = useState(false);

  useEffect(() => {
    let live = true;
    apiClient.getInvitation(token).then(
      (inv) => live && setInvitation(inv),
      (e: unknown) => live && setFailure(messageOf(e) || t('invitation.loadingError')),
    );
    return () => {
      live = false;
    };
  }, [token, t]);

  const back = `/invitation/${token}`;

  if (failure) {
    return (
      <Frame>
        <div className="text-center" data-testid="invitation-error">
          <div className="text-4xl">😕</div>
          <h1 className="mt-3 text-lg font-semibold text-ink-900">{t('invitation.notFoundTitle')}</h1>
          <p className="mt-1 text-sm text-ink-600">{failure}</p>
          <div className="mt-5 flex">
            {user ? (
              <Link to="/app" className={primary}>
                {t('invitation.goToApp')}
              </Link>
            ) : (
              <Link to="/login" className={primary}>
                {t('invitation.logIn')}
              </Link>
            )}
          </div>
        </div>
      </Frame>
    );
  }
  if (!invitation) {
    return (
      <div className="flex min-h-screen items-center justify-center" role="status">
        <div className="h-5 w-5 animate-spin rounded-full border-2 border-ink-200 border-t-ink-600" />
      </div>
    );
  }

  const mismatch =
    user !== null && invitation.email !== '' && invitation.email.toLowerCase() !== user.email.toLowerCase();

  const accept = async () => {
    setAccepting(true);
    try {
      await apiClient.acceptInvitation(token);
      const workspaces = await apiClient.listWorkspaces();
      const store = useWorkspaceStore.getState();
      store.setWorkspaces(workspaces);
      store.setCurrent(workspaces[workspaces.length - 1] ?? null);
      navigate('/app', { replace: true });
    } catch (e) {
      setFailure(messageOf(e) || t('invitation.failedToAccept'));
      setAccepting(false);
    }
  };

  const expires = new Date(invitation.expires_at);
  return (
    <Frame>
      <div className="text-center" data-testid="invitation-card">
        <img src="/logo-small.png" alt="Ombry" className="mx-auto h-10 w-10 rounded-xl" />
        <h1 className="mt-4 text-lg font-semibold text-ink-900">
          {t('invitation.invitedTitle', { workspace: invitation.workspace_name })}
        </h1>
        <p className="mt-1 text-sm text-ink-600">
          {invitation.invited_by_name
            ? t('invitation.invitedBy', { name: invitation.invited_by_name })
            : t('invitation.invitedBySomeone')}
        </p>
        <div className="mt-4 rounded-lg bg-ink-50 px-3 py-2 text-sm">
          <div className="font-medium text-ink-900">{invitation.workspace_name}</div>
          <div className="text-ink-500">{t('invitation.joinAs', { role: roles.inSentence(invitation.role) })}</div>
        </div>
      </div>
      {user ? (
        <div className="mt-4">
          <p className="text-center text-xs text-ink-500">
            {t('invitation.acceptingAs', { name: user.name, email: user.email })}
          </p>
          {mismatch && (
            <div
              className="mt-3 rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800"
              data-testid="email-mismatch"
            >
              <div className="font-medium">{t('invitation.emailMismatchTitle')}</div>
              <p className="mt-1">
                {t('invitation.emailMismatchBody', { invited: invitation.email, current: user.email })}
              </p>
              <p className="mt-1">{t('invitation.emailMismatchAction')}</p>
            </div>
          )}
          <div className="mt-4 flex gap-2">
            {mismatch ? (
              <Link to={withNext('/login', back)} className={secondary}>
                {t('invitation.switchAccount')}
              </Link>
            ) : (
              <Link to="/app" className={secondary}>
                {t('invitation.decline')}
              </Link>
            )}
            <button
              type="button"
              className={primary}
              disabled={mismatch || accepting}
              onClick={accept}
              data-testid="accept-invitation"
            >
              {accepting ? t('invitation.accepting') : t('invitation.acceptInvitation')}
            </button>
          </div>
        </div>
      ) : (
        <div className="mt-4">
          <p className="text-center text-sm text-ink-600">{t('invitation.loginPrompt')}</p>
          <div className="mt-4 flex gap-2">
            <Link to={withNext('/register', back)} className={secondary}>
              {t('invitation.createAccount')}
            </Link>
            <Link to={withNext('/login', back)} className={primary}>
              {t('invitation.loginToAccept')}
            </Link>
          </div>
        </div>
      )}
      {!Number.isNaN(expires.getTime()) && (
        <p className="mt-5 text-center text-xs text-ink-400">
          {t('invitation.expires', { date: expires.toLocaleDateString() })}
        </p>
      )}
    </Frame>
  );
}

function Frame({ children }: { children: React.ReactNode }) {
  return (
    <div className="flex min-h-screen items-center justify-center px-4 py-10">
      <div className="w-full max-w-sm rounded-2xl border border-ink-150 bg-white/90 p-6 shadow-card">{children}</div>
    </div>
  );
}
