// Whether the workspace service is reachable, for the sync badge and the offline banner.
// The data layer does not consult it: each call decides by the web view's network flag.
import { sharedTicks } from '../app/sharedTicks';
import { invoke } from '../native/bridge';

export const CHECK_INTERVAL_MS = 10_000;

type Subscriber = (online: boolean) => void;

function networkFlag(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

export interface ConnectivityMonitor {
  isOnline(): boolean;
  subscribe(fn: Subscriber): () => void;
  /** Starts watching; only the first call counts. */
  start(baseUrl: string): void;
  check(baseUrl: string): Promise<void>;
}

/**
 * Subscribes `fn` and hands it the current value at once: a view that read the flag on its first
 * render may have missed a change made before it subscribed (the start-up check's answer).
 */
export function followMonitor(monitor: ConnectivityMonitor, fn: Subscriber): () => void {
  const unsubscribe = monitor.subscribe(fn);
  fn(monitor.isOnline());
  return unsubscribe;
}

export function createConnectivityMonitor(): ConnectivityMonitor {
  let online = networkFlag();
  let started = false;
  const subscribers = new Set<Subscriber>();

  function set(value: boolean): void {
    if (value === online) return;
    online = value;
    for (const fn of [...subscribers]) fn(value);
  }

  async function check(baseUrl: string): Promise<void> {
    if (!networkFlag()) {
      set(false);
      return;
    }
    try {
      set(await invoke<boolean>('check_server_reachable', { server_url: baseUrl }));
    } catch {
      set(networkFlag());
    }
  }

  return {
    isOnline: () => online,
    subscribe(fn) {
      subscribers.add(fn);
      return () => {
        subscribers.delete(fn);
      };
    },
    start(baseUrl) {
      if (started) return;
      started = true;
      window.addEventListener('online', () => void check(baseUrl));
      window.addEventListener('offline', () => set(false));
      // On the page's one clock, so the other repeating work shares this check's wakes.
      sharedTicks.every(CHECK_INTERVAL_MS, () => void check(baseUrl));
      void check(baseUrl);
    },
    check,
  };
}

export const connectivityMonitor = createConnectivityMonitor();
