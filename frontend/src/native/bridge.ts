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

function current(): NativeBridge | null {
  if (override) return override;
  if (typeof window !== 'undefined' && window.__ombry) return window.__ombry;
  return null;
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
    throw new CommandError(name, typeof error === 'string' ? error : error instanceof Error ? error.message : String(error));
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
  return `ombry-local://localhost/${encodeURIComponent(id)}`;
}
