// The route table. Every screen is its own chunk, loaded on first use.
import { lazy, Suspense, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation } from 'react-router-dom';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { Spinner } from '../components/Spinner';
import { RequireAuth } from './RequireAuth';

const Login = lazy(() => import('./screens/LoginScreen'));
const Register = lazy(() => import('./screens/RegisterScreen'));
const SharedPage = lazy(() => import('./screens/SharedPageScreen'));
const Invitation = lazy(() => import('./screens/InvitationScreen'));
const ForgotPassword = lazy(() => import('./screens/ForgotPasswordScreen'));
const ResetPassword = lazy(() => import('./screens/ResetPasswordScreen'));
const Licenses = lazy(() => import('./screens/LicensesScreen'));
const OAuthCallback = lazy(() => import('./screens/OAuthCallbackScreen'));
const AppLayout = lazy(() => import('./screens/AppLayoutScreen'));
const WorkspaceHome = lazy(() => import('./screens/WorkspaceHomeScreen'));
const PageView = lazy(() => import('../pages/PageEditorPage'));
const Settings = lazy(() => import('./screens/SettingsScreen'));
const Files = lazy(() => import('./screens/FilesScreen'));
const Admin = lazy(() => import('./screens/AdminScreen'));

/** One screen: loaded on first use, and kept to itself when it fails (the frame around it stays). */
function Chunk({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <ErrorBoundary part="route" resetKey={pathname}>
      <Suspense fallback={<Spinner />}>{children}</Suspense>
    </ErrorBoundary>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route
        path="/login"
        element={
          <Chunk>
            <Login />
          </Chunk>
        }
      />
      <Route
        path="/register"
        element={
          <Chunk>
            <Register />
          </Chunk>
        }
      />
      <Route
        path="/shared/:token"
        element={
          <Chunk>
            <SharedPage />
          </Chunk>
        }
      />
      <Route
        path="/invitation/:token"
        element={
          <Chunk>
            <Invitation />
          </Chunk>
        }
      />
      <Route
        path="/forgot-password"
        element={
          <Chunk>
            <ForgotPassword />
          </Chunk>
        }
      />
      <Route
        path="/reset-password"
        element={
          <Chunk>
            <ResetPassword />
          </Chunk>
        }
      />
      <Route
        path="/licenses"
        element={
          <Chunk>
            <Licenses />
          </Chunk>
        }
      />
      <Route
        path="/auth/callback/google"
        element={
          <Chunk>
            <OAuthCallback />
          </Chunk>
        }
      />
      <Route
        path="/auth/callback/github"
        element={
          <Chunk>
            <OAuthCallback />
          </Chunk>
        }
      />
      <Route
        path="/app"
        element={
          <RequireAuth>
            <Chunk>
              <AppLayout />
            </Chunk>
          </RequireAuth>
        }
      >
        <Route
          index
          element={
            <Chunk>
              <WorkspaceHome />
            </Chunk>
          }
        />
        <Route
          path="page/:pageId"
          element={
            <Chunk>
              <PageView />
            </Chunk>
          }
        />
        <Route
          path="settings"
          element={
            <Chunk>
              <Settings />
            </Chunk>
          }
        />
        <Route
          path="files"
          element={
            <Chunk>
              <Files />
            </Chunk>
          }
        />
        <Route
          path="admin"
          element={
            <Chunk>
              <Admin />
            </Chunk>
          }
        />
        <Route path="*" element={<Navigate to="/app" replace />} />
      </Route>
      <Route path="*" element={<Navigate to="/app" replace />} />
    </Routes>
  );
}
