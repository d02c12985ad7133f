// The four ways the data layer calls the native local store, plus the small helpers they share.
import { invoke } from '../native/bridge';

/** Invokes a command answering JSON text and parses it. */
export async function readFromCache<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const text = await invoke<string>(command, args);
  return JSON.parse(text) as T;
}

/** A local write that answers the written record as JSON text. */
export const writeLocally = readFromCache;

/** Invokes a command whose answer is not needed; failures reject. */
export async function invokeLocal(command: string, args: Record<string, unknown> = {}): Promise<void> {
  await invoke(command, args);
}

/** Starts a cache write without waiting; its failure is only logged. */
export function cacheInBackground(command: string, args: Record<string, unknown>): void {
  invoke(command, args).catch((error: unknown) => {
    console.warn(`[DesktopApiClient] cache write failed (${command}):`, error);
  });
}

export function newLocalId(): string {
  return crypto.randomUUID();
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function fileToBase64(file: Blob): Promise<string> {
  return bytesToBase64(new Uint8Array(await file.arrayBuffer()));
}
