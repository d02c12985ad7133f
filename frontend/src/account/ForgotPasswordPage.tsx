// Asking for a password-reset link.
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router-dom';
import { apiClient, messageOf } from '../api';
import { AuthCard, ErrorBox, Field, SubmitButton } from './AuthCard';

export default function ForgotPasswordPage() {
  const { t } = useTranslation('auth');
  const [email, setEmail] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      await apiClient.forgotPassword(email);
      setSent(true);
    } catch (e) {
      setError(messageOf(e) || t('forgotPassword.genericError'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthCard title={t('forgotPassword.title')} subtitle={sent ? undefined : t('forgotPassword.subtitle')}>
      {sent ? (
        <div className="text-center" data-testid="check-inbox">
          <h2 className="font-semibold text-ink-900">{t('forgotPassword.checkInbox')}</h2>
          <p className="mt-2 text-sm text-ink-600">{t('forgotPassword.checkInboxDescription', { email })}</p>
        </div>
      ) : (
        <form onSubmit={submit}>
          <ErrorBox message={error} />
          <Field
            label={t('forgotPassword.emailLabel')}
            type="email"
            name="email"
            required
            autoFocus
            placeholder={t('forgotPassword.emailPlaceholder')}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          <SubmitButton busy={busy} label={t('forgotPassword.sendLink')} busyLabel={t('forgotPassword.sending')} />
        </form>
      )}
      <p className="mt-5 text-center text-sm">
        <Link to="/login" className="text-indigo-600 hover:underline">
          {t('forgotPassword.backToSignIn')}
        </Link>
      </p>
    </AuthCard>
  );
}
