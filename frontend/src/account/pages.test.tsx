import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../api/client';
import { setupI18n } from '../i18n';
import { setBridge, type NativeBridge } from '../native/bridge';
import { useAuthStore } from '../stores/authStore';
import InvitationPage from './InvitationPage';
import LoginPage from './LoginPage';
import OAuthCallbackPage from './OAuthCallbackPage';
import { keepState } from './oauth';
import RegisterPage from './RegisterPage';
import ResetPasswordPage from './ResetPasswordPage';

function Where() {
  const l = useLocation();
  return <span data-testid="where">{l.pathname + l.search}</span>;
}

const renderAt = (path: string, route: string, page: JSX.Element) =>
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path={route} element={page} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );

beforeAll(() => {
  setupI18n();
  vi.spyOn(apiClient, 'oauthConfig').mockRejectedValue(new Error('offline'));
});
afterEach(() => {
  cleanup();
  useAuthStore.setState({ user: null });
});

describe('LoginPage', () => {
  it('shows the address error until the form is sent, then the service error', async () => {
    const login = vi.spyOn(apiClient, 'login').mockRejectedValueOnce(new Error('Invalid email or password'));
    renderAt('/login?error=oauth_denied', '/login', <LoginPage />);
    expect(screen.getByTestId('form-error').textContent).toBe('Sign-in was cancelled.');
    fireEvent.change(screen.getByPlaceholderText('you@example.com'), { target: { value: 'a@b.c' } });
    fireEvent.change(screen.getByPlaceholderText('Your password'), { target: { value: 'x' } });
    fireEvent.submit(screen.getByTestId('login-form'));
    expect(await screen.findByText('Invalid email or password')).toBeTruthy();
    expect(screen.queryByText('Sign-in was cancelled.')).toBeNull();
    expect(login).toHaveBeenCalledWith('a@b.c', 'x');
  });

  it('goes back to the invitation after signing in', async () => {
    vi.spyOn(apiClient, 'login').mockResolvedValueOnce({
      access_token: 'a',
      refresh_token: 'r',
      expires_in: 1,
      user: { id: 'u', email: 'a@b.c', name: 'A', is_admin: false },
    });
    renderAt('/login?next=%2Finvitation%2Fabc', '/login', <LoginPage />);
    fireEvent.submit(screen.getByTestId('login-form'));
    expect((await screen.findByTestId('where')).textContent).toBe('/invitation/abc');
    expect(useAuthStore.getState().user?.id).toBe('u');
  });
});

describe('every sign-in reply', () => {
  const user = { id: 'u-1', email: 'a@b.c', name: 'A', is_admin: false };
  const reply = { access_token: 'a', refresh_token: 'r', expires_in: 900, user };
  const fill = (placeholder: string, value: string) =>
    fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });

  afterEach(() => setBridge(null));

  // The first start without the service reads this copy: me() is not asked after a sign-in.
  it.each([
    [
      'password',
      () => {
        vi.spyOn(apiClient, 'login').mockResolvedValueOnce(reply);
        renderAt('/login', '/login', <LoginPage />);
        fireEvent.submit(screen.getByTestId('login-form'));
      },
    ],
    [
      'registration',
      () => {
        vi.spyOn(apiClient, 'register').mockResolvedValueOnce(reply);
        renderAt('/register', '/register', <RegisterPage />);
        fill('Your name', 'A');
        fireEvent.click(screen.getByRole('checkbox'));
        fireEvent.submit(screen.getByTestId('register-form'));
      },
    ],
    [
      'OAuth',
      () => {
        vi.spyOn(apiClient, 'oauthGitHub').mockResolvedValueOnce(reply);
        keepState('s1');
        renderAt('/auth/callback/github?code=c&state=s1', '/auth/callback/:provider', <OAuthCallbackPage />);
      },
    ],
  ])('caches the signed-in user in the local store (%s)', async (_kind, signIn) => {
    const calls: Array<[string, Record<string, unknown>]> = [];
    const bridge: NativeBridge = {
      invoke: async (name, args) => {
        calls.push([name, args]);
        return null;
      },
      listen: () => () => {},
      emit: () => {},
    };
    setBridge(bridge);
    signIn();
    await screen.findByTestId('where');
    expect(useAuthStore.getState().user?.id).toBe('u-1');
    expect(calls).toContainEqual(['cache_user', { user: JSON.stringify(user) }]);
  });
});

describe('ResetPasswordPage', () => {
  it('refuses a 7-character password without calling the service', () => {
    const reset = vi.spyOn(apiClient, 'resetPassword');
    renderAt('/reset-password?token=t', '/reset-password', <ResetPasswordPage />);
    fireEvent.change(screen.getByPlaceholderText('At least 8 characters'), { target: { value: 'seven77' } });
    fireEvent.change(screen.getByPlaceholderText('Repeat the new password'), { target: { value: 'seven77' } });
    fireEvent.submit(screen.getByPlaceholderText('Repeat the new password').closest('form')!);
    expect(screen.getByTestId('form-error').textContent).toBe('Password must be at least 8 characters.');
    expect(reset).not.toHaveBeenCalled();
  });

  it('disables the submit button without a token', () => {
    renderAt('/reset-password', '/reset-password', <ResetPasswordPage />);
    expect(screen.getByText('This reset link is missing its token.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Set password' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('InvitationPage', () => {
  const invitation = {
    id: 'i',
    email: 'Invited@Example.com',
    role: 'member' as const,
    expires_at: '2027-01-01T00:00:00Z',
    token: 'tok',
    workspace_name: 'Team',
    invited_by_name: 'Bo',
  };

  it('disables accepting for another e-mail and offers to switch account', async () => {
    vi.spyOn(apiClient, 'getInvitation').mockResolvedValue(invitation);
    useAuthStore.setState({ user: { id: 'u', email: 'other@example.com', name: 'O', is_admin: false } });
    renderAt('/invitation/tok', '/invitation/:token', <InvitationPage />);
    await screen.findByTestId('email-mismatch');
    expect((screen.getByTestId('accept-invitation') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Switch account').getAttribute('href')).toBe('/login?next=%2Finvitation%2Ftok');
  });

  it('accepts when the e-mail matches regardless of case', async () => {
    vi.spyOn(apiClient, 'getInvitation').mockResolvedValue(invitation);
    useAuthStore.setState({ user: { id: 'u', email: 'invited@example.com', name: 'I', is_admin: false } });
    renderAt('/invitation/tok', '/invitation/:token', <InvitationPage />);
    const accept = await screen.findByTestId('accept-invitation');
    expect((accept as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByText('Decline')).toBeTruthy();
  });
});
