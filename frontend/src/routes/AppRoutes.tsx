// Renders the route table: each screen behind its guard, loaded on first use and kept to itself
// when it fails.
import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation } from 'react-router-dom';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { Spinner } from '../components/Spinner';
import { RequireAuth } from './RequireAuth';
import { ROUTES, type RouteEntry, type RouteGuard, type ScreenLoader } from './routeTable';

// lazy() must run once per loader, at module load: a component made during render would remount.
const screens = new Map<ScreenLoader, ComponentType>();
function screenOf(load: ScreenLoader): ComponentType {
  let screen = screens.get(load);
  if (!screen) {
    screen = lazy(load);
    screens.set(load, screen);
  }
  return screen;
}

/** One screen: loaded on first use, and kept to itself when it fails (the frame around it stays). */
function Chunk({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <ErrorBoundary part="route" resetKey={pathname}>
      <Suspense fallback={<Spinner />}>{children}</Suspense>
    </ErrorBoundary>
  );
}

function guarded(guard: RouteGuard | undefined, element: ReactNode): ReactNode {
  return guard === 'signedIn' ? <RequireAuth>{element}</RequireAuth> : element;
}

function routeOf(entry: RouteEntry, key: number): ReactNode {
  if ('redirect' in entry) {
    return <Route key={key} path={entry.path} element={<Navigate to={entry.redirect} replace />} />;
  }
  const Screen = screenOf(entry.screen);
  const element = guarded(
    entry.guard,
    <Chunk>
      <Screen />
    </Chunk>,
  );
  const children = entry.children?.map(routeOf);
  return 'index' in entry ? (
    <Route key={key} index element={element} />
  ) : (
    <Route key={key} path={entry.path} element={element}>
      {children}
    </Route>
  );
}

const routes = ROUTES.map(routeOf);

export function AppRoutes() {
  return <Routes>{routes}</Routes>;
}
