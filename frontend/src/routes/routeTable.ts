// Every route of the application as data: its path, the loader of its screen (each screen is its own
// chunk, fetched on first use) and the guard in front of it. AppRoutes is the one reader of this table.
import type { ComponentType } from 'react';

export type ScreenLoader = () => Promise<{ default: ComponentType }>;

// A 'signedIn' route shows a spinner while the sign-in is restored and sends everyone else to /login;
// a route without a guard is open to all who reach it (inside a guarded frame, to the signed-in).
export type RouteGuard = 'signedIn';

export type ScreenRoute = {
  readonly screen: ScreenLoader;
  readonly guard?: RouteGuard;
  readonly children?: readonly RouteEntry[];
} & ({ readonly path: string } | { readonly index: true });

export type RedirectRoute = { readonly path: string; readonly redirect: string };

export type RouteEntry = ScreenRoute | RedirectRoute;

// One loader per screen: both callback paths share it, so moving between them keeps the screen mounted.
const oauthCallback: ScreenLoader = () => import('../account/OAuthCallbackPage');

// Whatever matches nothing lands on the workspace, inside the frame and outside it.
const toWorkspace = { path: '*', redirect: '/app' } as const;

export const ROUTES: readonly RouteEntry[] = [
  { path: '/login', screen: () => import('../account/LoginPage') },
  { path: '/register', screen: () => import('../account/RegisterPage') },
  { path: '/shared/:token', screen: () => import('../shared/SharedPageView') },
  { path: '/invitation/:token', screen: () => import('../account/InvitationPage') },
  { path: '/forgot-password', screen: () => import('../account/ForgotPasswordPage') },
  { path: '/reset-password', screen: () => import('../account/ResetPasswordPage') },
  { path: '/licenses', screen: () => import('../account/LicensesPage') },
  { path: '/auth/callback/google', screen: oauthCallback },
  { path: '/auth/callback/github', screen: oauthCallback },
  {
    path: '/app',
    screen: () => import('../workspace/AppLayout'),
    guard: 'signedIn',
    children: [
      { index: true, screen: () => import('../home/WorkspaceHomePage') },
      { path: 'page/:pageId', screen: () => import('../pages/PageEditorPage') },
      { path: 'settings', screen: () => import('../settings/SettingsPage') },
      { path: 'files', screen: () => import('../files/FilesPage') },
      { path: 'admin', screen: () => import('../admin/AdminPage') },
      toWorkspace,
    ],
  },
  toWorkspace,
];
