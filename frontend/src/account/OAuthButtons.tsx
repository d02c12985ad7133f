// Sign-in with the providers whose client ids the service announces.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient, type OAuthConfig } from '../api';
import { API_URL } from '../config';
import { authorizeEndpoint, buildAuthorizeUrl, keepState, newOAuthState, type OAuthProvider } from './oauth';

const NAMES: Record<OAuthProvider, string> = { google: 'Google', github: 'GitHub' };

export function OAuthButtons() {
  const { t } = useTranslation('auth');
  const [config, setConfig] = useState<OAuthConfig | null>(null);

  useEffect(() => {
    let live = true;
    apiClient.oauthConfig().then(
      (c) => live && setConfig(c),
      () => live && setConfig(null),
    );
    return () => {
      live = false;
    };
  }, []);

  if (!config) return null;
  const providers = (['google', 'github'] as const).filter((p) =>
    p === 'google' ? config.google_client_id : config.github_client_id,
  );
  if (providers.length === 0) return null;

  const go = (provider: OAuthProvider) => {
    const state = newOAuthState();
    keepState(state);
    const clientId = provider === 'google' ? config.google_client_id : config.github_client_id;
    const endpoint = authorizeEndpoint(provider, import.meta.env as Record<string, string | undefined>, API_URL);
    window.location.assign(buildAuthorizeUrl(endpoint, provider, clientId, window.location.origin, state));
  };

  return (
    <div className="flex flex-col gap-2">
      {providers.map((p) => (
        <button
          key={p}
          type="button"
          data-testid={`oauth-${p}`}
          onClick={() => go(p)}
          className="w-full rounded-lg border border-ink-200 bg-white px-3 py-2 text-sm font-medium text-ink-700 hover:bg-ink-50"
        >
          {t('oauth.signInWith', { provider: NAMES[p] })}
        </button>
      ))}
    </div>
  );
}
