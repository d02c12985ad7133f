// Setting a new password from a reset link.
import { useEffect, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useSearchParams } from 'react-router-dom';
import { apiClient, messageOf } from '../api';
import { AuthCard, ErrorBox, Field, SubmitButton } from './AuthCard';
import { checkNewPassword } from './resetPasswordRules';

const REDIRECT_DELAY_MS = 2000;

export default function ResetPasswordPage() {
  const { t } = useTranslation('auth');
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const token = params.get('token');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => navigate('/login', { replace: true }), REDIRECT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [done, navigate]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = checkNewPassword(token, password, confirmation);
    if (problem) {
      setError(t(`resetPassword.${problem}`));
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await apiClient.resetPassword(token!, password);
      setDone(true);
    } catch (e) {
      setError(messageOf(e) || t('resetPassword.errorExpired'));
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <AuthCard title={t('resetPassword.successTitle')}>
        <p className="text-sm text-ink-600">{t('resetPassword.successDescription')}</p>
        <p className="mt-2 text-xs text-ink-400">{t('resetPassword.redirecting')}</p>
      </AuthCard>
    );
  }
  return (
    <AuthCard title={t('resetPassword.title')} subtitle={t('resetPassword.subtitle')}>
      {!token && (
        <div className="mb-4 rounded-lg border border-yellow-200 bg-yellow-50 px-3 py-2 text-sm text-yellow-800">
          {t('resetPassword.noToken')}{' '}
          <Link to="/forgot-password" className="font-medium underline">
            {t('resetPassword.requestNew')}
          </Link>
        </div>
      )}
      <form onSubmit={submit} noValidate>
        <ErrorBox message={error} />
        <Field
          label={t('resetPassword.newPasswordLabel')}
          type="password"
          name="password"
          autoFocus
          autoComplete="new-password"
          placeholder={t('resetPassword.newPasswordPlaceholder')}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <Field
          label={t('resetPassword.confirmPasswordLabel')}
          type="password"
          name="confirm"
          autoComplete="new-password"
          placeholder={t('resetPassword.confirmPasswordPlaceholder')}
          value={confirmation}
          onChange={(e) => setConfirmation(e.target.value)}
        />
        <SubmitButton
          busy={busy}
          disabled={!token}
          label={t('resetPassword.setPassword')}
          busyLabel={t('resetPassword.saving')}
        />
      </form>
      <p className="mt-5 text-center text-sm">
        <Link to="/login" className="text-indigo-600 hover:underline">
          {t('resetPassword.backToSignIn')}
        </Link>
      </p>
    </AuthCard>
  );
}
