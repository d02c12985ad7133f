// The live collaboration's two time-outs, checked when they fall due instead of on the libraries'
// 3 s intervals: a connection that has heard nothing for its limit is closed, a local awareness
// state is renewed before others drop it, and others' states that were not renewed are dropped.
// Each is one timer armed for its next deadline, so a window left alone wakes only when something
// is due; the limits and what happens at them are the libraries' own.
import { WebSocketStatus, type HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import { Awareness, removeAwarenessStates } from 'y-protocols/awareness';
import type * as Y from 'yjs';

/**
 * A state not renewed for this long is dropped by everyone (the awareness protocol's limit); the
 * local one is renewed at half of it, well before.
 */
export const AWARENESS_OUTDATED_MS = 30_000;

type Timer = ReturnType<typeof setTimeout>;

/**
 * Closes `socket` once it has been connected without a message for its `messageReconnectTimeout`,
 * as its own checker does, and, when the close is not answered, tries again at that checker's
 * cadence until the socket gives up on it. Returns the stop.
 */
export function closeQuietConnection(socket: HocuspocusProviderWebsocket): () => void {
  clearInterval(socket.intervals.connectionChecker);
  socket.intervals.connectionChecker = null;
  const limitMs = socket.configuration.messageReconnectTimeout;
  let timer: Timer | undefined;
  const arm = () => {
    clearTimeout(timer);
    timer = undefined;
    // Nothing is due before the connection is up and has heard its first message.
    if (socket.status !== WebSocketStatus.Connected || !socket.lastMessageReceived) return;
    const inMs = socket.closeTries > 0 ? limitMs / 10 : socket.lastMessageReceived + limitMs + 1 - Date.now();
    timer = setTimeout(due, Math.max(0, inMs));
  };
  const due = () => {
    timer = undefined;
    // The socket's own check: it closes only when the limit has really passed.
    socket.checkConnection();
    arm();
  };
  // A message only moves the deadline later: the armed timer finds it moved and arms again.
  const heard = () => {
    if (timer === undefined) arm();
  };
  socket.on('status', arm);
  socket.on('message', heard);
  return () => {
    clearTimeout(timer);
    timer = undefined;
    socket.off('status', arm);
    socket.off('message', heard);
  };
}

/**
 * When the next awareness check of `awareness` is due (epoch ms), or null when none ever is; states
 * are dropped after `outdatedMs` and the local one renewed after half of it.
 */
export function nextAwarenessDeadline(awareness: Awareness, outdatedMs = AWARENESS_OUTDATED_MS): number | null {
  let next: number | null = null;
  const consider = (at: number) => {
    if (next === null || at < next) next = at;
  };
  awareness.meta.forEach((meta, clientId) => {
    if (clientId === awareness.clientID) {
      if (awareness.getLocalState() !== null) consider(meta.lastUpdated + outdatedMs / 2);
    } else if (awareness.states.has(clientId)) {
      consider(meta.lastUpdated + outdatedMs);
    }
  });
  return next;
}

/**
 * The awareness protocol's state for one document, whose renewals and time-outs run at their
 * deadlines (see the file's opening comment).
 */
export class DeadlineAwareness extends Awareness {
  private timer: Timer | undefined;
  private armedFor: number | null = null;

  private readonly outdatedMs: number;

  /** `outdatedMs` is the protocol's limit; only tests pass another, for a peer of the same. */
  constructor(doc: Y.Doc, outdatedMs = AWARENESS_OUTDATED_MS) {
    super(doc);
    this.outdatedMs = outdatedMs;
    clearInterval(this._checkInterval);
    this._checkInterval = null;
    this.on('update', () => this.arm(false));
    this.arm(true);
  }

  override destroy(): void {
    super.destroy();
    clearTimeout(this.timer);
    this.timer = undefined;
    this.armedFor = null;
  }

  /** Arms for the next deadline; an update re-arms only when it brings that deadline nearer. */
  private arm(always: boolean): void {
    const next = nextAwarenessDeadline(this, this.outdatedMs);
    if (!always && this.armedFor !== null && (next === null || next >= this.armedFor)) return;
    clearTimeout(this.timer);
    this.timer = undefined;
    this.armedFor = next;
    if (next === null) return;
    this.timer = setTimeout(() => this.due(), Math.max(0, next - Date.now()));
  }

  private due(): void {
    this.timer = undefined;
    this.armedFor = null;
    const now = Date.now();
    const own = this.meta.get(this.clientID);
    const local = this.getLocalState();
    if (local !== null && own && now - own.lastUpdated >= this.outdatedMs / 2) this.setLocalState(local);
    const outdated: number[] = [];
    this.meta.forEach((meta, clientId) => {
      if (clientId !== this.clientID && now - meta.lastUpdated >= this.outdatedMs && this.states.has(clientId)) {
        outdated.push(clientId);
      }
    });
    if (outdated.length > 0) removeAwarenessStates(this, outdated, 'timeout');
    this.arm(true);
  }
}
