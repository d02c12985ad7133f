import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import WebSocket from "ws";
import * as Y from "yjs";
import { HocuspocusProvider, HocuspocusProviderWebsocket } from "@hocuspocus/provider";
import { startService, type Account, type Harness } from "./helpers.js";

/** Polls until the condition holds; fails after the limit instead of hanging. */
async function waitFor(what: string, condition: () => boolean, limitMs = 5000): Promise<void> {
  const end = Date.now() + limitMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

interface Peer {
  doc: Y.Doc;
  provider: HocuspocusProvider;
  socket: HocuspocusProviderWebsocket;
  synced: boolean;
  refused: string | null;
  destroy(): void;
}

function connect(h: Harness, pageId: string, token: string): Peer {
  const doc = new Y.Doc();
  const socket = new HocuspocusProviderWebsocket({ url: `ws://127.0.0.1:${h.port}/collab`, WebSocketPolyfill: WebSocket });
  const peer: Peer = {
    doc, socket, synced: false, refused: null,
    provider: undefined as unknown as HocuspocusProvider,
    destroy() {
      peer.provider.destroy();
      socket.destroy();
    },
  };
  peer.provider = new HocuspocusProvider({
    websocketProvider: socket, name: pageId, document: doc, token,
    onSynced: () => { peer.synced = true; },
    onAuthenticationFailed: ({ reason }) => { peer.refused = reason; },
  });
  return peer;
}

describe("collaboration", () => {
  let h: Harness;
  let owner: Account;
  let pageId: string;
  const peers: Peer[] = [];
  const join = (token: string, page = pageId) => {
    const p = connect(h, page, token);
    peers.push(p);
    return p;
  };

  before(async () => {
    h = await startService();
    owner = await h.signUp("collab-owner@example.com", "Owner");
    pageId = (await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, { token: owner.token, body: { title: "Live" } })).body.id;
  });
  after(async () => {
    for (const p of peers) p.destroy();
    await h.close();
  });

  it("lets two editors converge on one document and keeps it for the next session", async () => {
    const a = join(owner.token);
    const b = join(owner.token);
    await waitFor("both synced", () => a.synced && b.synced);
    a.doc.getText("t").insert(0, "hello ");
    b.doc.getText("t").insert(0, "world ");
    await waitFor("convergence", () => a.doc.getText("t").length === 12 && b.doc.getText("t").length === 12);
    assert.equal(a.doc.getText("t").toString(), b.doc.getText("t").toString());
    const text = a.doc.getText("t").toString();
    a.destroy();
    b.destroy();
    await waitFor("stored", () => h.service.db.prepare("SELECT 1 FROM collab_documents WHERE page_id = ?").get(pageId) !== undefined);
    const c = join(owner.token);
    await waitFor("reloaded", () => c.synced && c.doc.getText("t").toString() === text);
  });

  it("refuses a user without access, a bad token and an unknown page", async () => {
    const stranger = await h.signUp("collab-stranger@example.com");
    const cases = [join(stranger.token), join("not-a-token"), join(owner.token, "no-such-page")];
    await waitFor("all refused", () => cases.every((p) => p.refused !== null));
    assert.ok(cases.every((p) => !p.synced));
  });

  it("gives a view share the document read-only", async () => {
    const viewer = await h.signUp("collab-viewer@example.com");
    await h.api("POST", `/api/v1/pages/${pageId}/shares`, { token: owner.token, body: { email: viewer.email, permission: "view" } });
    const editor = join(owner.token);
    const reader = join(viewer.token);
    await waitFor("synced", () => editor.synced && reader.synced);
    const before = editor.doc.getText("t").toString();
    reader.doc.getText("t").insert(0, "vandal ");
    editor.doc.getText("t").insert(0, "ok ");
    await waitFor("reader sees the edit", () => reader.doc.getText("t").toString().includes("ok "));
    assert.equal(editor.doc.getText("t").toString(), "ok " + before);
  });
});
