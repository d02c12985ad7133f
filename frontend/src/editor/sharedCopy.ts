// A page's shared document read outside any editor: its local copy (IndexedDB) joined with the
// service's through the collaboration connection, then read as document JSON. The offline replay
// writes this merge in place of a queued snapshot, so that what reached the service from other
// devices is kept, exactly as the editors will show it. Script thread.
import type { HocuspocusProvider } from '@hocuspocus/provider';
import type { JSONContent } from '@tiptap/core';
import { Node as PmNode } from '@tiptap/pm/model';
import type * as Y from 'yjs';
import { yXmlFragmentToProsemirrorJSON } from 'y-prosemirror';
import { hasSharedCopy } from '../offline/yjsCacheJanitor';
import { startCollaboration } from './collaboration';
import { COLLAB_FIELD } from './extensions';
import { knownSchema, schemaWithStandIns } from './standInSchema';
import { keepUnknown } from './nodes/keptContent';
import { uncarryMarks } from './nodes/inlineMarks';
import { savedJson } from './nodes/savedJson';
import { StandIns } from './nodes/standIns';

export interface SharedCopyOptions {
  url: string;
  token: () => string;
  /** How long the first sync with the service may take before the merge is given up. */
  waitMs?: number;
}

const SYNC_WAIT_MS = 5000;
// After the sync, the local copy's own changes are still on their way to the service.
const SEND_WAIT_MS = 2000;

/**
 * A shared document as the stored content holds it: read with stand-in types for the names (and
 * declared attributes) it holds beyond this client's, and marks carried by inline nodes as marks,
 * so that nothing of what another client wrote is left out.
 */
export function sharedDocumentJson(fragment: Y.XmlFragment): JSONContent {
  const standIns = new StandIns(knownSchema());
  standIns.addShared(fragment);
  const read = uncarryMarks(yXmlFragmentToProsemirrorJSON(fragment) as JSONContent);
  const schema = schemaWithStandIns(standIns);
  // Names that cannot have a type of their own are kept by the neutral stand-ins.
  return savedJson(PmNode.fromJSON(schema, keepUnknown(read, schema)));
}

/**
 * The merged document, or null when there is no local copy, it is empty, or the service did not
 * sync in time (the caller then decides without it).
 */
export async function mergedSharedContent(pageId: string, options: SharedCopyOptions): Promise<JSONContent | null> {
  if (!(await hasSharedCopy(pageId))) return null;
  const session = startCollaboration({ pageId, url: options.url, token: options.token });
  try {
    await new Promise<void>((resolve) => session.whenSettled(options.waitMs ?? SYNC_WAIT_MS, resolve));
    if (!session.provider.isSynced) return null;
    await untilSent(session.provider);
    const fragment = session.doc.getXmlFragment(COLLAB_FIELD);
    if (fragment.length === 0) return null;
    return sharedDocumentJson(fragment);
  } catch (error) {
    console.warn(`[sync] the shared copy of ${pageId} could not be merged:`, error);
    return null;
  } finally {
    session.destroy();
  }
}

function untilSent(provider: HocuspocusProvider): Promise<void> {
  if (!provider.hasUnsyncedChanges) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      provider.off('unsyncedChanges', check);
      resolve();
    };
    const check = () => {
      if (!provider.hasUnsyncedChanges) done();
    };
    const timer = setTimeout(done, SEND_WAIT_MS);
    provider.on('unsyncedChanges', check);
  });
}
