import type { NativeBridge } from '../../native/bridge';

export function ombryCmdPath(): string;
export function devserviceDir(): string;
export function tempDir(prefix: string): string;
export function removeDir(dir: string): void;
export function startCmdBridge(dataDir: string): { bridge: NativeBridge; close(): Promise<void> };
export function wireUnavailable(): Promise<string | null>;
export function freePort(): Promise<number>;
export function startDevService(
  dataDir: string,
  port: number,
  env?: Record<string, string>,
): Promise<{ baseUrl: string; stop(): Promise<void> }>;
export function pageDirtyFlag(dataDir: string, pageId: string): number | null;
export function installLocalStorage(): void;
