// Tells the application shell that the sign-in has ended: the service refused the refresh, so
// the tokens were cleared and the user has to sign in again.

type Listener = () => void;

const listeners = new Set<Listener>();

/**
 * Subscribes to "sign-in required" (fired once per refused refresh, after the tokens are cleared).
 * The shell's authStore sets `user` to null and shows the sign-in page. Returns the unsubscribe.
 */
export function onSignInRequired(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifySignInRequired(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error('[DesktopApiClient] sign-in listener failed:', error);
    }
  }
}
