// Sign-in with e-mail and password, or with a provider.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useSearchParams } from 'react-router-dom';
import { apiClient, messageOf } from '../api';
import { AuthCard, Divider, ErrorBox, Field, SubmitButton } from './AuthCard';
import { completeSignIn } from './authSuccess';
import { loginErrorKey } from './loginErrors';
import { resolveNextTarget } from './nextTarget';
import { OAuthButtons } from './OAuthButtons';

export default function LoginPage() {
  const { t } = useTranslation(['auth', 'common']);
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const initialKey = loginErrorKey(params.get('error'));
  const [error, setError] = useState<string | null>(initialKey ? t(initialKey) : null);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const reply = await apiClient.login(email, password);
      await completeSignIn(reply);
      navigate(resolveNextTarget(params.get('next')), { replace: true });
    } catch (e) {
      setError(messageOf(e) || t('login.loginFailed'));
      setBusy(false);
    }
  };

  return (
    <AuthCard title={t('login.title')} subtitle={t('login.subtitle')}>
      <form onSubmit={submit} data-testid="login-form">
        <ErrorBox message={error} />
        <Field
          label={t('login.emailLabel')}
          type="email"
          name="email"
          required
          autoFocus
          autoComplete="email"
          placeholder={t('login.emailPlaceholder')}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <Field
          label={t('login.passwordLabel')}
          type="password"
          name="password"
          required
          autoComplete="current-password"
          placeholder={t('login.passwordPlaceholder')}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <SubmitButton busy={busy} label={t('login.signIn')} busyLabel={t('login.signingIn')} />
      </form>
      <Divider label={t('common:or')} />
      <OAuthButtons />
      <div className="mt-5 flex flex-col items-center gap-1 text-sm text-ink-500">
        <Link to="/forgot-password" className="text-indigo-600 hover:underline">
          {t('login.forgotPassword')}
        </Link>
        <span>
          {t('login.noAccount')}{' '}
          <Link
            to={{
              pathname: '/register',
              search: params.get('next') ? `?next=${encodeURIComponent(params.get('next')!)}` : '',
            }}
            className="font-medium text-indigo-600 hover:underline"
          >
            {t('login.createOne')}
          </Link>
        </span>
      </div>
    </AuthCard>
  );
}
