// Creating an account; the promotion code comes from the address or from storage.
import { useState, type FormEvent } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate, useSearchParams } from 'react-router-dom';
import { apiClient, messageOf } from '../api';
import { getStoredPromoCode, parsePromoCode } from '../app/promoCode';
import { AuthCard, Divider, ErrorBox, Field, SubmitButton } from './AuthCard';
import { completeSignIn } from './authSuccess';
import { resolveNextTarget } from './nextTarget';
import { OAuthButtons } from './OAuthButtons';
import { privacyUrl, termsUrl } from './siteLinks';

export default function RegisterPage() {
  const { t } = useTranslation(['auth', 'common']);
  const [params] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [accepted, setAccepted] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!accepted) {
      setError(t('register.mustAcceptTerms'));
      return;
    }
    setError(null);
    setBusy(true);
    try {
      const promo = parsePromoCode(location.search) ?? getStoredPromoCode() ?? undefined;
      const reply = await apiClient.register(email, password, name, true, promo);
      await completeSignIn(reply);
      navigate(resolveNextTarget(params.get('next')), { replace: true });
    } catch (e) {
      setError(messageOf(e) || t('register.registrationFailed'));
      setBusy(false);
    }
  };

  const link = (href: string) => (
    <a href={href} target="_blank" rel="noopener noreferrer" className="text-indigo-600 hover:underline" />
  );
  return (
    <AuthCard title={t('register.title')} subtitle={t('register.subtitle')}>
      <form onSubmit={submit} data-testid="register-form" noValidate={false}>
        <ErrorBox message={error} />
        <Field
          label={t('register.nameLabel')}
          name="name"
          required
          autoFocus
          autoComplete="name"
          placeholder={t('register.namePlaceholder')}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <Field
          label={t('register.emailLabel')}
          type="email"
          name="email"
          required
          autoComplete="email"
          placeholder={t('register.emailPlaceholder')}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <Field
          label={t('register.passwordLabel')}
          type="password"
          name="password"
          required
          autoComplete="new-password"
          placeholder={t('register.passwordPlaceholder')}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <label className="mb-4 flex items-start gap-2 text-xs text-ink-600">
          <input
            type="checkbox"
            name="terms"
            className="mt-0.5"
            checked={accepted}
            onChange={(e) => setAccepted(e.target.checked)}
          />
          <span>
            <Trans
              t={t}
              i18nKey="register.acceptTerms"
              components={{ terms: link(termsUrl()), privacy: link(privacyUrl()) }}
            />
          </span>
        </label>
        <SubmitButton busy={busy} label={t('register.createAccount')} busyLabel={t('register.creatingAccount')} />
      </form>
      <Divider label={t('common:or')} />
      <OAuthButtons />
      <p className="mt-5 text-center text-sm text-ink-500">
        {t('register.alreadyHaveAccount')}{' '}
        <Link
          to={{
            pathname: '/login',
            search: params.get('next') ? `?next=${encodeURIComponent(params.get('next')!)}` : '',
          }}
          className="font-medium text-indigo-600 hover:underline"
        >
          {t('register.signIn')}
        </Link>
      </p>
    </AuthCard>
  );
}
