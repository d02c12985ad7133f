// The page's collaboration connection and the reachability check: while the check says the
// workspace service cannot be reached, the connection does not retry on its own backoff, it waits
// for the check's "reachable" and then connects at once. Each attempt costs the window a socket, a
// proxy connection and script work, and cannot succeed while the service does not answer; the
// check runs anyway. A live connection is never closed on the check's word, and the first attempt
// when a page opens is always made.
import { WebSocketStatus, type HocuspocusProviderWebsocket } from '@hocuspocus/provider';

/** What the connection follows: the connectivity monitor's flag and its changes. */
export interface Reachability {
  isOnline(): boolean;
  subscribe(fn: (online: boolean) => void): () => void;
}

/**
 * The longest wait between the check's "reachable" and the attempt. Checks fall due on the same
 * wall-clock seconds in every client, and the backoff's own jitter no longer spreads the
 * reconnections, so this keeps all clients from connecting within the same moment.
 */
export const RECONNECT_SPREAD_MS = 1_000;

type Timer = ReturnType<typeof setTimeout>;

/** Holds `socket`'s retries while `reachability` says unreachable. Returns the stop. */
export function retryWhenReachable(
  socket: HocuspocusProviderWebsocket,
  reachability: Reachability,
  random: () => number = Math.random,
): () => void {
  // Set only while this module stopped the retries: a socket stopped for its own reasons (refused
  // for good, disconnected by its owner) is never started again from here.
  let held = false;
  let spread: Timer | undefined;

  const hold = () => {
    if (held || reachability.isOnline()) return;
    if (!socket.shouldConnect || socket.status === WebSocketStatus.Connected) return;
    held = true;
    socket.disconnect();
  };
  const connect = () => {
    spread = undefined;
    // The service may have gone again meanwhile: then the next "reachable" connects.
    if (!held || !reachability.isOnline()) return;
    held = false;
    void socket.connect();
  };
  const onReachability = (online: boolean) => {
    if (!online) hold();
    else if (held && spread === undefined) spread = setTimeout(connect, Math.floor(random() * RECONNECT_SPREAD_MS));
  };

  // A connection lost while the service is known unreachable: the status comes before the socket's
  // own immediate retry, which the hold then prevents. A failed attempt: its close.
  const onStatus = ({ status }: { status: WebSocketStatus }) => {
    if (status === WebSocketStatus.Disconnected) hold();
  };

  const unsubscribe = reachability.subscribe(onReachability);
  socket.on('status', onStatus);
  socket.on('close', hold);
  return () => {
    unsubscribe();
    socket.off('status', onStatus);
    socket.off('close', hold);
    clearTimeout(spread);
    spread = undefined;
  };
}
