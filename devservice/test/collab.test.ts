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
  closed: boolean;
  destroy(): void;
}

function connect(h: Harness, pageId: string, token: string): Peer {
  const doc = new Y.Doc();
  const socket = new HocuspocusProviderWebsocket({
    url: `ws://127.0.0.1:${h.port}/collab`,
    WebSocketPolyfill: WebSocket,
    quiet: true,
  });
  const peer: Peer = {
    doc,
    socket,
    synced: false,
    refused: null,
    closed: false,
    provider: undefined as unknown as HocuspocusProvider,
    destroy() {
      peer.provider.destroy();
      socket.destroy();
    },
  };
  peer.provider = new HocuspocusProvider({
    websocketProvider: socket,
    name: pageId,
    document: doc,
    token,
    onSynced: () => {
      peer.synced = true;
    },
    onAuthenticationFailed: ({ reason }) => {
      peer.refused = reason;
    },
    onClose: () => {
      peer.closed = true;
      peer.synced = false;
    },
  });
  return peer;
}

/** The text of the page's document as the service stored it. */
function storedText(h: Harness, pageId: string): string {
  const row = h.service.db.prepare("SELECT state FROM collab_documents WHERE page_id = ?").get(pageId) as
    { state: Buffer } | undefined;
  const doc = new Y.Doc();
  if (row) Y.applyUpdate(doc, new Uint8Array(row.state));
  return doc.getText("t").toString();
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
    pageId = (
      await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, {
        token: owner.token,
        body: { title: "Live" },
      })
    ).body.id;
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
    await waitFor(
      "stored",
      () => h.service.db.prepare("SELECT 1 FROM collab_documents WHERE page_id = ?").get(pageId) !== undefined,
    );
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
    await h.api("POST", `/api/v1/pages/${pageId}/shares`, {
      token: owner.token,
      body: { email: viewer.email, permission: "view" },
    });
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

describe("collaboration after a lost right", () => {
  let h: Harness;
  let owner: Account;
  const peers: Peer[] = [];
  const join = (token: string, page: string) => {
    const p = connect(h, page, token);
    peers.push(p);
    return p;
  };
  const newPage = async (body: object) =>
    (await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, { token: owner.token, body })).body
      .id as string;
  const shareOf = async (page: string, email: string) =>
    (await h.api("GET", `/api/v1/pages/${page}/shares`, { token: owner.token })).body.find(
      (s: { email: string }) => s.email === email,
    ).id as string;

  before(async () => {
    h = await startService();
    owner = await h.signUp("rights-owner@example.com", "Owner");
  });
  after(async () => {
    for (const p of peers) p.destroy();
    await h.close();
  });

  // Each case: how the user gets the right to edit the page, how it is lost, and what a reconnection then gets.
  const cases: {
    name: string;
    grant(b: Account): Promise<string>;
    revoke(b: Account, page: string): Promise<unknown>;
    afterwards: "refused" | "read-only";
  }[] = [
    {
      name: "is removed from the workspace",
      grant: async (b) => {
        await h.addMember(owner, b, "member");
        return newPage({ title: "Members" });
      },
      revoke: (b) =>
        h.api("DELETE", `/api/v1/workspaces/${owner.workspaceId}/members/${b.userId}`, { token: owner.token }),
      afterwards: "refused",
    },
    {
      name: "loses the page's share",
      grant: async (b) => {
        const page = await newPage({ title: "Shared" });
        await h.api("POST", `/api/v1/pages/${page}/shares`, {
          token: owner.token,
          body: { email: b.email, permission: "edit" },
        });
        return page;
      },
      revoke: async (b, page) =>
        h.api("DELETE", `/api/v1/pages/${page}/shares/${await shareOf(page, b.email)}`, { token: owner.token }),
      afterwards: "refused",
    },
    {
      name: "deletes the account",
      grant: async (b) => {
        await h.addMember(owner, b, "member");
        return newPage({ title: "Leaving" });
      },
      revoke: (b) =>
        h.api("DELETE", "/api/v1/me", { token: b.token, body: { password: "correct horse", confirm: "DELETE" } }),
      afterwards: "refused",
    },
    {
      name: "sees the page moved out from under the shared page",
      grant: async (b) => {
        const parent = await newPage({ title: "Shared parent" });
        await h.api("POST", `/api/v1/pages/${parent}/shares`, {
          token: owner.token,
          body: { email: b.email, permission: "edit" },
        });
        return newPage({ title: "Child", parent_id: parent });
      },
      revoke: (_b, page) =>
        h.api("PATCH", `/api/v1/pages/${page}`, { token: owner.token, body: { clear_parent: true } }),
      afterwards: "refused",
    },
    {
      name: "has the share lowered to view",
      grant: async (b) => {
        const page = await newPage({ title: "Lowered" });
        await h.api("POST", `/api/v1/pages/${page}/shares`, {
          token: owner.token,
          body: { email: b.email, permission: "edit" },
        });
        return page;
      },
      revoke: async (b, page) =>
        h.api("PATCH", `/api/v1/pages/${page}/shares/${await shareOf(page, b.email)}`, {
          token: owner.token,
          body: { permission: "view" },
        }),
      afterwards: "read-only",
    },
  ];

  cases.forEach(({ name, grant, revoke, afterwards }, i) => {
    it(`closes the live connection of a user who ${name}, and keeps none of the later edits`, async () => {
      const b = await h.signUp(`rights-${i}@example.com`);
      const page = await grant(b);
      const a = join(owner.token, page);
      const other = join(b.token, page);
      await waitFor("both synced", () => a.synced && other.synced);
      other.doc.getText("t").insert(0, "before ");
      await waitFor("the edit arrives", () => a.doc.getText("t").toString() === "before ");

      const status = ((await revoke(b, page)) as { status: number }).status;
      assert.ok(status === 200 || status === 204, `revoke answered ${status}`);
      await waitFor("the connection closed", () => other.closed, 1000);
      other.doc.getText("t").insert(0, "after ");
      if (afterwards === "refused") {
        await waitFor("the reconnection refused", () => other.refused !== null);
      } else {
        await waitFor("the reconnection synced", () => other.synced);
        assert.equal(other.provider.authorizedScope, "readonly");
      }
      a.doc.getText("t").insert(a.doc.getText("t").length, "end");
      a.destroy();
      await waitFor("stored", () => storedText(h, page).endsWith("end"));
      assert.equal(storedText(h, page), "before end");
      assert.equal(a.doc.getText("t").toString(), "before end");
      other.destroy();
    });
  });
});
