export const WebSocketPolyfill: typeof WebSocket;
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
