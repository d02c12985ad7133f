// The application shell: the routes and the widgets that are always mounted beside them.
import { useEffect } from 'react';
import { AppRoutes } from './routes/AppRoutes';
import { capturePromoCode } from './app/promoCode';
import { useVersionPoll } from './app/versionPoll';
import { DesktopUpdater } from './components/DesktopUpdater';
import { PromoDialog } from './components/PromoDialog';
import { ToastStack } from './components/ToastStack';
import { UpdateOverlay } from './components/UpdateOverlay';
import { OfflineBanner } from './offline';
import { useAuthStore } from './stores/authStore';

let startedOnce = false;

/** The first effects of the application: restore the sign-in, take a promotion code from the address. */
function startOnce(): void {
  if (startedOnce) return;
  startedOnce = true;
  void useAuthStore.getState().bootstrap();
  capturePromoCode();
}

export default function App() {
  useEffect(startOnce, []);
  const otherVersion = useVersionPoll();
  return (
    <>
      {/* One window-high column: the banner takes its height from the screens, never adds to it. */}
      <div className="flex h-screen flex-col overflow-hidden" data-testid="app-frame">
        <OfflineBanner />
        <div className="relative min-h-0 flex-1 overflow-y-auto">
          <AppRoutes />
        </div>
      </div>
      {otherVersion && <UpdateOverlay />}
      {/* The assistant (a later screen) moves the stack up while it is enabled or open. */}
      <ToastStack dock="disabled" />
      <PromoDialog />
      <DesktopUpdater />
    </>
  );
}
