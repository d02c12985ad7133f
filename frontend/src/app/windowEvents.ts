// Window events by which parts of the interface that do not know each other reach one another.
export interface WindowEventDetails {
  'peek-page': { pageId: string };
  'open-media-picker': { type: 'image' | 'file' };
  'open-url-input': { type: 'youtube' | 'embed' };
  'open-database-picker': undefined;
  'create-new-page': undefined;
  'collab-awareness-change': undefined;
  'ombry:database-changed': { databaseId: string };
}

export type WindowEventName = keyof WindowEventDetails;

export const WINDOW_EVENTS = {
  peekPage: 'peek-page',
  openMediaPicker: 'open-media-picker',
  openUrlInput: 'open-url-input',
  openDatabasePicker: 'open-database-picker',
  createNewPage: 'create-new-page',
  collabAwarenessChange: 'collab-awareness-change',
  databaseChanged: 'ombry:database-changed',
} as const satisfies Record<string, WindowEventName>;

export function sendWindowEvent<E extends WindowEventName>(
  name: E,
  ...detail: WindowEventDetails[E] extends undefined ? [] : [WindowEventDetails[E]]
): void {
  window.dispatchEvent(new CustomEvent(name, { detail: detail[0] }));
}

/** Listens to a window event; returns the unsubscribe. */
export function onWindowEvent<E extends WindowEventName>(
  name: E,
  handler: (detail: WindowEventDetails[E]) => void,
): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<WindowEventDetails[E]>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}
