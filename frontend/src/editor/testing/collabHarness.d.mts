export const WebSocketPolyfill: typeof WebSocket;
export interface SocketPeer {
  send(data: Uint8Array): void;
  terminate(): void;
  once(event: 'close', listener: () => void): void;
}
export function startSocketService(
  greeting: Uint8Array,
  port?: number,
): Promise<{
  url: string;
  port: number;
  peers: SocketPeer[];
  stop(): Promise<void>;
}>;
export function signUp(
  baseUrl: string,
  email: string,
  name: string,
): Promise<{
  token: string;
  refresh: string;
  userId: string;
  workspaceId: string;
  createPage(title: string): Promise<string>;
}>;
export function devserviceBuilt(): boolean;
