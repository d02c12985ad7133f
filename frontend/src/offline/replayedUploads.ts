// Tells open documents that uploads made offline have reached the service, with each local file
// URL and the service URL that replaces it (and each temporary file id with the service's id), so
// that they stop carrying the local ones.

export type FileUrlMap = Readonly<Record<string, string>>;
/** Temporary id of an upload made offline -> the service's id of the file. */
export type FileIdMap = Readonly<Record<string, string>>;
type Listener = (urls: FileUrlMap, ids: FileIdMap) => void;

const listeners = new Set<Listener>();

/** Subscribes to replayed uploads; returns the unsubscribe. */
export function onFileUrlsReplaced(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifyFileUrlsReplaced(urls: FileUrlMap, ids: FileIdMap = {}): void {
  if (Object.keys(urls).length === 0 && Object.keys(ids).length === 0) return;
  for (const listener of [...listeners]) {
    try {
      listener(urls, ids);
    } catch (error) {
      console.error('[DesktopApiClient] file URL listener failed:', error);
    }
  }
}
