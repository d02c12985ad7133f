// A second person on a page, from Node: a client of the page's live collaboration on the
// development service that shows up in the others' presence and moves its caret on demand, as
// someone typing there does.
import WebSocket from 'ws';
import * as Y from 'yjs';
import { HocuspocusProvider, HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import { waitFor } from './wait.mjs';

/** The Yjs field the editor keeps the document in. */
const FIELD = 'default';

/**
 * Joins page `pageId` on the service at `serviceUrl` with access token `token`, as `user`
 * ({ name, color }), once its copy of the document has arrived. `act()` moves the caret one step
 * through the document (each move is one act the others see); `stop()` leaves.
 */
export async function joinAsCollaborator(serviceUrl, pageId, token, user) {
  const doc = new Y.Doc();
  const socket = new HocuspocusProviderWebsocket({
    url: `${serviceUrl.replace(/^http/, 'ws')}/collab`,
    WebSocketPolyfill: WebSocket,
    quiet: true,
  });
  let synced = false;
  let refused = null;
  const provider = new HocuspocusProvider({
    websocketProvider: socket,
    name: pageId,
    document: doc,
    token,
    onSynced: () => (synced = true),
    onAuthenticationFailed: ({ reason }) => (refused = reason),
  });
  const stop = () => {
    provider.destroy();
    socket.destroy();
  };
  try {
    await waitFor('the collaborator to join the page', () => {
      if (refused !== null) throw new Error(`the collaborator was refused: ${refused}`);
      return synced;
    });
  } catch (error) {
    stop();
    throw error;
  }
  provider.setAwarenessField('user', user);
  const fragment = doc.getXmlFragment(FIELD);
  let step = 0;
  const act = () => {
    const at = Y.relativePositionToJSON(
      Y.createRelativePositionFromTypeIndex(fragment, step++ % (fragment.length + 1)),
    );
    provider.setAwarenessField('cursor', { anchor: at, head: at });
  };
  return { act, stop };
}
