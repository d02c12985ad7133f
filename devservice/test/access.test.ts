import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { startService, type Account, type Harness } from "./helpers.js";

describe("access checks", () => {
  let h: Harness;
  let owner: Account;
  let stranger: Account;
  let pageId: string;
  let databaseId: string;
  let rowId: string;
  let fileId: string;

  before(async () => {
    h = await startService();
    owner = await h.signUp("owner@example.com", "Owner");
    stranger = await h.signUp("stranger@example.com", "Stranger");
    pageId = (
      await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, {
        token: owner.token,
        body: { title: "Private" },
      })
    ).body.id;
    const database = await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/databases`, {
      token: owner.token,
      body: { title: "Tasks" },
    });
    databaseId = database.body.id;
    rowId = (await h.api("POST", `/api/v1/databases/${databaseId}/rows`, { token: owner.token, body: { cells: {} } }))
      .body.id;
    const form = new FormData();
    form.append("file", new Blob(["secret"], { type: "text/plain" }), "secret.txt");
    const up = await fetch(`${h.base}/api/v1/workspaces/${owner.workspaceId}/files`, {
      method: "POST",
      headers: { authorization: `Bearer ${owner.token}` },
      body: form,
    });
    fileId = ((await up.json()) as { id: string }).id;
  });
  after(() => h.close());

  it("answers 403 to another user's workspace, page, database, row and file", async () => {
    const t = stranger.token;
    const cases: [string, string, unknown?][] = [
      ["GET", `/api/v1/workspaces/${owner.workspaceId}`],
      ["GET", `/api/v1/workspaces/${owner.workspaceId}/pages`],
      ["POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, { title: "x" }],
      ["GET", `/api/v1/workspaces/${owner.workspaceId}/members`],
      ["GET", `/api/v1/workspaces/${owner.workspaceId}/search?q=a`],
      ["GET", `/api/v1/pages/${pageId}`],
      ["PATCH", `/api/v1/pages/${pageId}`, { title: "mine now" }],
      ["DELETE", `/api/v1/pages/${pageId}`],
      ["POST", `/api/v1/pages/${pageId}/duplicate`],
      ["GET", `/api/v1/pages/${pageId}/versions`],
      ["GET", `/api/v1/pages/${pageId}/comments`],
      ["POST", `/api/v1/pages/${pageId}/favorite`],
      ["POST", `/api/v1/pages/${pageId}/share-link`, { permission: "view" }],
      ["GET", `/api/v1/databases/${databaseId}`],
      ["GET", `/api/v1/databases/${databaseId}/rows`],
      ["PATCH", `/api/v1/databases/${databaseId}/rows/${rowId}`, { cells: { x: 1 } }],
      ["POST", `/api/v1/databases/${databaseId}/properties`, { name: "p", type: "text" }],
      ["DELETE", `/api/v1/files/${fileId}`],
      ["POST", `/api/v1/workspaces/${owner.workspaceId}/files`],
    ];
    for (const [method, path, body] of cases) {
      const res = await h.api(method, path, { token: t, body });
      assert.equal(res.status, 403, `${method} ${path}`);
      assert.equal(typeof res.body.error, "string");
    }
    assert.equal((await h.api("GET", `/api/v1/pages/${pageId}`, { token: owner.token })).body.title, "Private");
  });

  it("serves only inert file types inline; anything else downloads sandboxed, and nothing is sniffed", async () => {
    const cases: [string, "inline" | "attachment"][] = [
      ["image/png", "inline"],
      ["image/jpeg", "inline"],
      ["image/gif", "inline"],
      ["image/webp", "inline"],
      ["audio/mpeg", "inline"],
      ["video/mp4", "inline"],
      ["application/pdf", "inline"],
      ["text/plain", "inline"],
      ["application/zip", "inline"],
      ["application/gzip", "inline"],
      ["image/svg+xml", "attachment"],
      ["text/html", "attachment"],
      ["application/xhtml+xml", "attachment"],
      ["text/xml", "attachment"],
      ["application/xml", "attachment"],
      ["text/javascript", "attachment"],
      ["application/json", "attachment"],
      ["text/css", "attachment"],
      ["application/octet-stream", "attachment"],
      ["application/x-unknown-thing", "attachment"],
      ["TEXT/HTML", "attachment"],
    ];
    for (const [type, disposition] of cases) {
      const form = new FormData();
      form.append("file", new Blob(["<script>parent.steal()</script>"], { type }), "f");
      const up = await fetch(`${h.base}/api/v1/workspaces/${owner.workspaceId}/files`, {
        method: "POST",
        headers: { authorization: `Bearer ${owner.token}` },
        body: form,
      });
      const res = await fetch(h.base + ((await up.json()) as { url: string }).url);
      await res.arrayBuffer();
      assert.equal(res.headers.get("x-content-type-options"), "nosniff", type);
      assert.equal(res.headers.get("content-disposition")!.split(";")[0], disposition, type);
      assert.equal(res.headers.get("content-security-policy"), disposition === "inline" ? null : "sandbox", type);
    }
  });

  it("keeps administration to administrators", async () => {
    for (const path of [
      "/api/v1/admin/stats",
      "/api/v1/admin/ai/usage",
      "/api/v1/admin/promo-codes",
      "/api/v1/admin/default-pages",
    ]) {
      assert.equal((await h.api("GET", path, { token: stranger.token })).status, 403, path);
      assert.equal((await h.api("GET", path, { token: owner.token })).status, 200, path);
    }
  });

  it("refuses dot segments in paths, encoded or not", async () => {
    for (const path of [`/api/v1/pages/..%2F..%2Fadmin%2Fstats`, `/api/v1/files/..%5Cx`]) {
      const res = await h.api("GET", path, { token: owner.token });
      assert.equal(res.status, 400, path);
    }
    // fetch would resolve these itself; a raw request sends them as they are.
    for (const path of ["/api/v1/pages/../admin/stats", "/api/v1/pages/%2e%2e/workspaces"]) {
      const status = await new Promise<number>((resolve, reject) => {
        const req = http.request(
          { host: "127.0.0.1", port: h.port, path, headers: { authorization: `Bearer ${owner.token}` } },
          (res) => {
            res.resume();
            resolve(res.statusCode!);
          },
        );
        req.on("error", reject);
        req.end();
      });
      assert.equal(status, 400, path);
    }
  });

  it("gives a guest read access only, and a share its own permission", async () => {
    const guest = await h.signUp("guest@example.com", "Guest");
    await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/invitations`, {
      token: owner.token,
      body: { email: guest.email, role: "guest" },
    });
    const invitations = await h.api("GET", "/api/v1/me/invitations", { token: guest.token });
    assert.equal(invitations.body.length, 1);
    assert.equal(invitations.body[0].workspace_name, "Owner's Workspace");
    assert.equal(
      (await h.api("POST", `/api/v1/invitations/${invitations.body[0].token}/accept`, { token: stranger.token }))
        .status,
      403,
    );
    assert.equal(
      (await h.api("POST", `/api/v1/invitations/${invitations.body[0].token}/accept`, { token: guest.token })).status,
      204,
    );
    const page = await h.api("GET", `/api/v1/pages/${pageId}`, { token: guest.token });
    assert.equal(page.body.permission, "view");
    assert.equal(
      (await h.api("PATCH", `/api/v1/pages/${pageId}`, { token: guest.token, body: { title: "x" } })).status,
      403,
    );
    assert.equal((await h.api("GET", `/api/v1/databases/${databaseId}/rows`, { token: guest.token })).status, 200);
    assert.equal(
      (await h.api("POST", `/api/v1/databases/${databaseId}/rows`, { token: guest.token, body: {} })).status,
      403,
    );

    // A share with edit lets an outsider edit that page and the pages below it, nothing else.
    const child = (
      await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, {
        token: owner.token,
        body: { title: "Child", parent_id: pageId },
      })
    ).body;
    assert.equal(
      (
        await h.api("POST", `/api/v1/pages/${pageId}/shares`, {
          token: owner.token,
          body: { email: stranger.email, permission: "edit" },
        })
      ).status,
      204,
    );
    assert.equal(
      (await h.api("PATCH", `/api/v1/pages/${child.id}`, { token: stranger.token, body: { title: "Edited" } })).status,
      200,
    );
    assert.equal((await h.api("GET", `/api/v1/databases/${databaseId}`, { token: stranger.token })).status, 403);
    const shared = await h.api("GET", "/api/v1/shared-with-me", { token: stranger.token });
    assert.deepEqual(
      shared.body.map((p: { id: string; permission: string }) => [p.id, p.permission]),
      [[pageId, "edit"]],
    );
    const notes = await h.api("GET", "/api/v1/notifications", { token: stranger.token });
    assert.equal(notes.body[0].type, "share");
    // Sharing needs workspace membership, not only an edit share.
    assert.equal(
      (
        await h.api("POST", `/api/v1/pages/${pageId}/shares`, {
          token: stranger.token,
          body: { email: guest.email, permission: "edit" },
        })
      ).status,
      403,
    );
  });

  it("opens a public link read-only, with the page's database and no other", async () => {
    const dbPage = (await h.api("GET", `/api/v1/databases/${databaseId}`, { token: owner.token })).body.page_id;
    const link = await h.api("POST", `/api/v1/pages/${dbPage}/share-link`, {
      token: owner.token,
      body: { permission: "view" },
    });
    const again = await h.api("POST", `/api/v1/pages/${dbPage}/share-link`, {
      token: owner.token,
      body: { permission: "view" },
    });
    assert.equal(link.body.token, again.body.token);
    const page = await h.api("GET", `/api/v1/shared/${link.body.token}`);
    assert.equal(page.status, 200);
    assert.equal(page.body.page_type, "database");
    const database = await h.api("GET", `/api/v1/shared/${link.body.token}/database`);
    assert.equal(database.body.id, databaseId);
    assert.equal((await h.api("GET", `/api/v1/shared/${link.body.token}/databases/${databaseId}/rows`)).body.length, 1);
    const other = await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/databases`, {
      token: owner.token,
      body: { title: "Other" },
    });
    assert.equal((await h.api("GET", `/api/v1/shared/${link.body.token}/databases/${other.body.id}`)).status, 404);
    assert.equal((await h.api("GET", "/api/v1/shared/not-a-token")).status, 404);
    assert.equal((await h.api("PATCH", `/api/v1/pages/${dbPage}`, { body: { title: "x" } })).status, 401);
  });

  it("lists the public link among the page's shares and ends it at once when that share is deleted", async () => {
    const page = (
      await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, {
        token: owner.token,
        body: { title: "Linked" },
      })
    ).body;
    const friend = await h.signUp("friend@example.com", "Friend");
    await h.api("POST", `/api/v1/pages/${page.id}/shares`, {
      token: owner.token,
      body: { email: friend.email, permission: "edit" },
    });
    const first = (
      await h.api("POST", `/api/v1/pages/${page.id}/share-link`, { token: owner.token, body: { permission: "view" } })
    ).body.token;
    const shares = (await h.api("GET", `/api/v1/pages/${page.id}/shares`, { token: owner.token })).body;
    assert.deepEqual(
      shares.map((s: { email: string | null; user_email: string | null; permission: string; token?: string }) => [
        s.email,
        s.user_email,
        s.permission,
        s.token,
      ]),
      [
        [friend.email, friend.email, "edit", undefined],
        [null, null, "view", first],
      ],
    );
    assert.equal((await h.api("GET", `/api/v1/shared/${first}`)).status, 200);

    const link = shares.find((s: { token?: string }) => s.token);
    assert.equal(
      (await h.api("DELETE", `/api/v1/pages/${page.id}/shares/${link.id}`, { token: stranger.token })).status,
      403,
    );
    assert.equal(
      (await h.api("DELETE", `/api/v1/pages/${page.id}/shares/${link.id}`, { token: owner.token })).status,
      204,
    );
    assert.equal((await h.api("GET", `/api/v1/shared/${first}`)).status, 404);
    assert.equal((await h.api("GET", `/api/v1/shared/${first}/database`)).status, 404);
    assert.equal(
      (await h.api("DELETE", `/api/v1/pages/${page.id}/shares/${link.id}`, { token: owner.token })).status,
      404,
    );
    assert.deepEqual(
      (await h.api("GET", `/api/v1/pages/${page.id}/shares`, { token: owner.token })).body.map(
        (s: { email: string }) => s.email,
      ),
      [friend.email],
    );

    const second = (
      await h.api("POST", `/api/v1/pages/${page.id}/share-link`, { token: owner.token, body: { permission: "view" } })
    ).body.token;
    assert.notEqual(second, first);
    assert.deepEqual(
      [(await h.api("GET", `/api/v1/shared/${second}`)).status, (await h.api("GET", `/api/v1/shared/${first}`)).status],
      [200, 404],
    );
    // A link's token names a share of its own page only.
    const elsewhere = (
      await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, {
        token: owner.token,
        body: { title: "Other" },
      })
    ).body;
    assert.equal(
      (await h.api("DELETE", `/api/v1/pages/${elsewhere.id}/shares/${second}`, { token: owner.token })).status,
      404,
    );
    assert.equal((await h.api("GET", `/api/v1/shared/${second}`)).status, 200);
  });

  it("lets only the author change a comment, and a workspace admin remove it", async () => {
    const member = await h.signUp("member@example.com", "Member");
    await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/invitations`, {
      token: owner.token,
      body: { email: member.email, role: "member" },
    });
    const inv = (await h.api("GET", "/api/v1/me/invitations", { token: member.token })).body[0];
    await h.api("POST", `/api/v1/invitations/${inv.token}/accept`, { token: member.token });
    await h.api("POST", `/api/v1/pages/${pageId}/comments`, {
      token: member.token,
      body: { content: "Looks good", parent_id: null, block_id: null },
    });
    const comment = (await h.api("GET", `/api/v1/pages/${pageId}/comments`, { token: owner.token })).body[0];
    assert.equal(comment.author_name, "Member");
    assert.equal(
      (
        await h.api("PATCH", `/api/v1/pages/${pageId}/comments/${comment.id}`, {
          token: owner.token,
          body: { content: "edited" },
        })
      ).status,
      403,
    );
    assert.equal(
      (await h.api("DELETE", `/api/v1/pages/${pageId}/comments/${comment.id}`, { token: owner.token })).status,
      204,
    );
    // Members cannot manage members.
    assert.equal(
      (
        await h.api("PATCH", `/api/v1/workspaces/${owner.workspaceId}/members/${owner.userId}`, {
          token: member.token,
          body: { role: "guest" },
        })
      ).status,
      403,
    );
    assert.equal(
      (
        await h.api("PATCH", `/api/v1/workspaces/${owner.workspaceId}/members/${member.userId}`, {
          token: owner.token,
          body: { role: "owner" },
        })
      ).status,
      400,
    );
  });
});
