// Two editors on one page converge through the real development service's collaboration endpoint.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Editor, type JSONContent } from '@tiptap/core';
import { HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import { freePort, removeDir, startDevService, tempDir } from '../offline/testing/nodeHarness.mjs';
import { WebSocketPolyfill, devserviceBuilt, signUp } from './testing/collabHarness.mjs';
import { startCollaboration, type CollaborationSession } from './collaboration';
import * as Y from 'yjs';
import { COLLAB_FIELD, editorExtensions } from './extensions';
import { seedIfEmpty } from './seed';
import { EVERYTHING } from './fixtures';
import { documentJson } from './documentJson';

const built = devserviceBuilt();
if (!built) console.warn('[collaboration wire tests skipped] devservice not built (npm --prefix devservice ci)');

async function waitFor(what: string, condition: () => boolean, limitMs = 15_000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

interface Client {
  session: CollaborationSession;
  editor: Editor;
  synced: boolean;
}

describe.skipIf(!built)('live collaboration against the development service', { timeout: 45_000 }, () => {
  let dataDir: string;
  let service: Awaited<ReturnType<typeof startDevService>>;
  let collabUrl: string;
  let account: Awaited<ReturnType<typeof signUp>>;
  const clients: Client[] = [];

  const join = (pageId: string, token = () => account.token, name = 'Ada'): Client => {
    const session = startCollaboration({
      pageId,
      url: collabUrl,
      token,
      persist: false,
      websocketProvider: new HocuspocusProviderWebsocket({ url: collabUrl, WebSocketPolyfill }),
    });
    const editor = new Editor({
      element: document.createElement('div'),
      extensions: editorExtensions({
        collaboration: { document: session.doc, provider: session.provider, user: { name, color: '#34d399' } },
        standIns: session.standIns,
      }),
    });
    session.setEditor(editor);
    const client: Client = { session, editor, synced: false };
    session.whenSettled(5000, () => (client.synced = true));
    clients.push(client);
    return client;
  };

  beforeAll(async () => {
    dataDir = tempDir('ombry-collab-');
    const port = await freePort();
    service = await startDevService(dataDir, port);
    collabUrl = `ws://127.0.0.1:${port}/collab`;
    account = await signUp(service.baseUrl, 'collab@example.com', 'Ada');
  }, 60_000);

  afterAll(async () => {
    for (const c of clients) {
      c.editor.destroy();
      c.session.destroy();
    }
    await service?.stop();
    if (dataDir) removeDir(dataDir);
  }, 30_000);

  const text = (e: Editor) => e.state.doc.textContent;

  it('two editors see each other’s typing and cursors', async () => {
    const pageId = await account.createPage('Live');
    const a = join(pageId, undefined, 'Ada');
    const b = join(pageId, undefined, 'Bob');
    await waitFor(
      'both synced',
      () => a.synced && b.synced && a.session.provider.isSynced && b.session.provider.isSynced,
    );
    a.editor.chain().focus().insertContent('hello from A').run();
    await waitFor('B sees A', () => text(b.editor).includes('hello from A'));
    b.editor.chain().focus('end').insertContent(' and B').run();
    await waitFor('A sees B', () => text(a.editor).includes('and B'));
    expect(b.editor.getJSON()).toEqual(a.editor.getJSON());
    // A third client without an editor (whose cursor plugin would clear an unfocused caret)
    // publishes a caret after "hello".
    const bare = startCollaboration({
      pageId,
      url: collabUrl,
      token: () => account.token,
      persist: false,
      websocketProvider: new HocuspocusProviderWebsocket({ url: collabUrl, WebSocketPolyfill }),
    });
    await waitFor('bare client synced', () => bare.provider.isSynced);
    const textNode = (bare.doc.getXmlFragment(COLLAB_FIELD).get(0) as Y.XmlElement).get(0) as Y.XmlText;
    const rel = Y.relativePositionToJSON(Y.createRelativePositionFromTypeIndex(textNode, 5));
    bare.provider.awareness?.setLocalStateField('user', { name: 'Bob', color: '#34d399' });
    bare.provider.awareness?.setLocalStateField('cursor', { anchor: rel, head: rel });
    await waitFor('A sees the caret', () => (window.__collabAwarenessPositions ?? []).some((c) => c.name === 'Bob'));
    expect(window.__collabAwarenessPositions).toEqual([{ anchor: 6, head: 6, name: 'Bob', color: '#34d399' }]);
    bare.destroy();
    expect(window.__collabAwarenessPositions).toEqual([]);
  });

  it('an empty server document seeded by two clients at once holds the content once', async () => {
    const pageId = await account.createPage('Seeded');
    const a = join(pageId);
    const b = join(pageId);
    await waitFor('both synced', () => a.synced && b.synced);
    // Both find the document empty and seed it before seeing the other's seed.
    seedIfEmpty(a.session.doc, a.editor.schema, EVERYTHING);
    seedIfEmpty(b.session.doc, b.editor.schema, EVERYTHING);
    const saved = (e: Editor) => documentJson(e.state.doc);
    await waitFor('converged', () => JSON.stringify(saved(a.editor)) === JSON.stringify(saved(b.editor)));
    await new Promise((r) => setTimeout(r, 200));
    expect(saved(a.editor)).toEqual(EVERYTHING);
    expect(saved(b.editor)).toEqual(EVERYTHING);
    // A late third client gets the one copy from the service.
    const c = join(pageId);
    await waitFor('third synced', () => c.session.provider.isSynced && text(c.editor).length > 0);
    expect(saved(c.editor) as JSONContent).toEqual(EVERYTHING);
  });

  it('reads the token at each connection', async () => {
    const pageId = await account.createPage('Token');
    let reads = 0;
    const a = join(pageId, () => {
      reads++;
      return account.token;
    });
    await waitFor('synced', () => a.session.provider.isSynced);
    expect(reads).toBeGreaterThan(0);
  });
});
