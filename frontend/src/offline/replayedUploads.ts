// Tells open documents that uploads made offline have reached the service, with each local file
// URL and the service URL that replaces it, so that they stop carrying the local one.

export type FileUrlMap = Readonly<Record<string, string>>;
type Listener = (urls: FileUrlMap) => void;

const listeners = new Set<Listener>();

/** Subscribes to replayed uploads; returns the unsubscribe. */
export function onFileUrlsReplaced(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifyFileUrlsReplaced(urls: FileUrlMap): void {
  if (Object.keys(urls).length === 0) return;
  for (const listener of [...listeners]) {
    try {
      listener(urls);
    } catch (error) {
      console.error('[DesktopApiClient] file URL listener failed:', error);
    }
  }
}
