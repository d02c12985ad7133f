// Holds the service files of removed images until the editor lets them go; flush() sends them.
import { Extension } from '@tiptap/core';

export interface ImageCleanupStorage {
  pending: Set<string>;
  /** Set by the media blocks; called when the editor instance is replaced or goes away. */
  flush: () => void;
}

export const ImageCleanup = Extension.create<Record<string, never>, ImageCleanupStorage>({
  name: 'imageCleanup',
  addStorage() {
    return { pending: new Set<string>(), flush: () => {} };
  },
});
