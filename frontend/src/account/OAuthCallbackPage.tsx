// The return from a sign-in provider: check the state, exchange the code, go on.
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { apiClient } from '../api';
import { getStoredPromoCode } from '../app/promoCode';
import { completeSignIn } from './authSuccess';
import { callbackUri, decideCallback, takeState } from './oauth';

export default function OAuthCallbackPage() {
  const location = useLocation();
  const navigate = useNavigate();
  const ran = useRef(false);

  useEffect(() => {
    if (ran.current) return;
    ran.current = true;
    const decision = decideCallback(location.pathname, new URLSearchParams(location.search), takeState());
    if (decision.kind === 'redirect') {
      navigate(decision.to, { replace: true });
      return;
    }
    const promo = getStoredPromoCode() ?? undefined;
    const exchange =
      decision.provider === 'google'
        ? apiClient.oauthGoogle(decision.code, callbackUri(window.location.origin, 'google'), promo)
        : apiClient.oauthGitHub(decision.code, promo);
    exchange.then(
      async (reply) => {
        await completeSignIn(reply);
        navigate('/', { replace: true });
      },
      (error: unknown) => {
        console.error('OAuth callback error', error);
        navigate('/login?error=oauth_failed', { replace: true });
      },
    );
  }, [location, navigate]);

  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-3" role="status">
      <div className="h-8 w-8 animate-spin rounded-full border-2 border-ink-200 border-t-ink-600" />
      <p className="text-sm text-ink-500">Signing you in…</p>
    </div>
  );
}
