// The one module that knows how commands reach native code and how native events reach us.
// In the desktop window the document-start script defines window.__ombry; elsewhere (a plain
// browser) there is no native side and isDesktop() is false.

export type Unlisten = () => void;
export type EventHandler<T> = (payload: T) => void;

/** What a transport to the native side must offer. */
export interface NativeBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
  emit(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __ombry?: NativeBridge;
  }
}

let override: NativeBridge | null = null;

/** Replaces the transport (tests, or the test host's HTTP bridge). */
export function setBridge(bridge: NativeBridge | null): void {
  override = bridge;
}

// The test host (ombry-devhost) serves the application over HTTP and marks its pages with
// <meta name="ombry-bridge" content="devhost">; commands then go over HTTP and events come as
// server-sent events from the same origin.
const DEVHOST_INVOKE = '/__bridge/invoke';
const DEVHOST_EVENTS = '/__bridge/events';

function servedByDevhost(): boolean {
  return (
    typeof document !== 'undefined' && document.querySelector('meta[name="ombry-bridge"][content="devhost"]') !== null
  );
}

type DevhostReply = { ok: unknown } | { error: string };

function createDevhostBridge(): NativeBridge {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let source: EventSource | null = null;
  const deliver = (event: string, payload: unknown) => {
    for (const handler of [...(listeners.get(event) ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };
  const subscribe = () => {
    if (source) return;
    source = new EventSource(DEVHOST_EVENTS);
    source.onmessage = (message: MessageEvent<string>) => {
      let parsed: { event?: unknown; payload?: unknown };
      try {
        parsed = JSON.parse(message.data) as { event?: unknown; payload?: unknown };
      } catch {
        return;
      }
      if (typeof parsed.event === 'string') deliver(parsed.event, parsed.payload);
    };
  };
  return {
    async invoke(name, args) {
      const body: unknown =
        args instanceof ArrayBuffer || ArrayBuffer.isView(args)
          ? {
              name,
              raw: Array.from(
                args instanceof ArrayBuffer
                  ? new Uint8Array(args)
                  : new Uint8Array(args.buffer, args.byteOffset, args.byteLength),
              ),
            }
          : { name, args: args ?? {} };
      let response: Response;
      try {
        response = await fetch(DEVHOST_INVOKE, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(body),
        });
      } catch (error) {
        throw error instanceof Error ? error.message : String(error);
      }
      const reply = (await response.json()) as DevhostReply;
      if ('error' in reply) throw reply.error;
      return reply.ok;
    },
    listen(event, handler) {
      subscribe();
      const set = listeners.get(event) ?? new Set();
      const entry = (payload: unknown) => handler(payload);
      set.add(entry);
      listeners.set(event, set);
      return () => {
        set.delete(entry);
      };
    },
    emit(event, payload) {
      deliver(event, payload);
    },
  };
}

let devhost: NativeBridge | null | undefined;

function current(): NativeBridge | null {
  if (override) return override;
  if (typeof window !== 'undefined' && window.__ombry) return window.__ombry;
  if (devhost === undefined) devhost = servedByDevhost() ? createDevhostBridge() : null;
  return devhost;
}

export function isDesktop(): boolean {
  return current() !== null;
}

/** The message of a rejected command, as the native side wrote it. */
export class CommandError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = 'CommandError';
  }
}

/** Invokes a native command; rejects with a CommandError carrying the native message. */
export async function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = current();
  if (!bridge) throw new CommandError(name, `native command ${name} is not available outside the desktop app`);
  try {
    return (await bridge.invoke(name, args)) as T;
  } catch (error) {
    throw new CommandError(
      name,
      typeof error === 'string' ? error : error instanceof Error ? error.message : String(error),
    );
  }
}

export function listen<T>(event: string, handler: EventHandler<T>): Unlisten {
  const bridge = current();
  if (!bridge) return () => {};
  return bridge.listen(event, handler as (payload: unknown) => void);
}

export function emit(event: string, payload: unknown): void {
  current()?.emit(event, payload);
}

/** URL under which the local file scheme serves a cached or pending file. */
export function localFileUrl(id: string): string {
  if (servedByDevhost()) return `${window.location.origin}/__local/${encodeURIComponent(id)}`;
  return `ombry-local://localhost/${encodeURIComponent(id)}`;
}
