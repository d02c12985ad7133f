import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startService, type Account, type Harness } from "./helpers.js";

const doc = (text: string) => ({ type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });

describe("pages, trash and versions", () => {
  let h: Harness;
  let a: Account;
  const ws = () => `/api/v1/workspaces/${a.workspaceId}`;
  const create = async (body: unknown) => (await h.api("POST", `${ws()}/pages`, { token: a.token, body })).body;

  before(async () => {
    // The clock moves by weeks here; tokens must outlive that.
    h = await startService({ accessTokenTtl: 365 * 86400 });
    a = await h.signUp("pages@example.com", "Pat");
  });
  after(() => h.close());

  it("builds the tree, moves pages, and refuses a move below itself", async () => {
    const root = await create({ title: "Root", icon: "📁", parent_id: null });
    const child = await create({ title: "Child", parent_id: root.id });
    const second = await create({ title: "Second", parent_id: root.id });
    assert.equal(second.position, child.position + 1);
    const list = (await h.api("GET", `${ws()}/pages`, { token: a.token })).body;
    assert.ok(list.every((p: object) => !("content" in p)));
    assert.deepEqual(
      list.filter((p: { parent_id: string }) => p.parent_id === root.id).map((p: { title: string }) => p.title),
      ["Child", "Second"],
    );
    const cycle = await h.api("PATCH", `/api/v1/pages/${root.id}`, { token: a.token, body: { parent_id: child.id } });
    assert.equal(cycle.status, 400);
    const top = await h.api("PATCH", `/api/v1/pages/${child.id}`, {
      token: a.token,
      body: { parent_id: root.id, clear_parent: true },
    });
    assert.equal(top.body.parent_id, null);
    const nullParent = await h.api("PATCH", `/api/v1/pages/${second.id}`, {
      token: a.token,
      body: { parent_id: null, title: "Renamed" },
    });
    assert.deepEqual([nullParent.body.parent_id, nullParent.body.title], [root.id, "Renamed"]);
  });

  it("searches titles and content and answers a plain-text headline", async () => {
    await create({ title: "Groceries", content: doc("Buy oat milk and 100% cocoa") });
    const hits = (await h.api("GET", `${ws()}/search?q=${encodeURIComponent("oat milk")}`, { token: a.token })).body;
    assert.equal(hits.length, 1);
    assert.deepEqual(Object.keys(hits[0]).sort(), ["headline", "icon", "id", "title"]);
    assert.equal(hits[0].headline, "Buy oat milk and 100% cocoa");
    // LIKE wildcards in the query match literally.
    assert.equal(
      (await h.api("GET", `${ws()}/search?q=${encodeURIComponent("0%")}`, { token: a.token })).body.length,
      1,
    );
    assert.equal(
      (await h.api("GET", `${ws()}/search?q=${encodeURIComponent("_")}`, { token: a.token })).body.length,
      0,
    );
  });

  it("moves a subtree to the trash and back, and purges it", async () => {
    const parent = await create({ title: "Trash me" });
    const kid = await create({ title: "Kid", parent_id: parent.id });
    assert.equal((await h.api("DELETE", `/api/v1/pages/${parent.id}`, { token: a.token })).status, 204);
    assert.equal((await h.api("GET", `/api/v1/pages/${kid.id}`, { token: a.token })).status, 404);
    const trash = (await h.api("GET", `${ws()}/trash`, { token: a.token })).body;
    assert.deepEqual(
      trash.map((p: { id: string }) => p.id),
      [parent.id],
    );
    assert.ok(trash[0].deleted_at);
    assert.equal((await h.api("POST", `/api/v1/pages/${parent.id}/restore`, { token: a.token })).status, 204);
    assert.equal((await h.api("GET", `/api/v1/pages/${kid.id}`, { token: a.token })).status, 200);
    await h.api("DELETE", `/api/v1/pages/${parent.id}`, { token: a.token });
    assert.equal((await h.api("DELETE", `/api/v1/pages/${parent.id}/purge`, { token: a.token })).status, 204);
    assert.equal((await h.api("GET", `/api/v1/pages/${kid.id}`, { token: a.token })).status, 404);
    assert.equal((await h.api("GET", `${ws()}/trash`, { token: a.token })).body.length, 0);
  });

  it("lets only workspace owners and admins delete trashed pages for good", async () => {
    const people = {
      admin: await h.signUp("trash-admin@example.com"),
      member: await h.signUp("trash-member@example.com"),
      guest: await h.signUp("trash-guest@example.com"),
    };
    for (const role of ["admin", "member", "guest"] as const) await h.addMember(a, people[role], role);
    const cases: [string, string, number][] = [
      ["guest", people.guest.token, 403],
      ["member", people.member.token, 403],
      ["admin", people.admin.token, 204],
      ["owner", a.token, 204],
    ];
    for (const [who, token, status] of cases) {
      const page = await create({ title: `Binned by ${who}` });
      await h.api("DELETE", `/api/v1/pages/${page.id}`, { token: a.token });
      const res = await h.api("DELETE", `/api/v1/pages/${page.id}/purge`, { token });
      assert.equal(res.status, status, who);
      const inTrash = (await h.api("GET", `${ws()}/trash`, { token: a.token })).body.some(
        (p: { id: string }) => p.id === page.id,
      );
      assert.equal(inTrash, status !== 204, who);
    }
    // Members still restore from the trash.
    const page = await create({ title: "Back again" });
    await h.api("DELETE", `/api/v1/pages/${page.id}`, { token: a.token });
    assert.equal((await h.api("POST", `/api/v1/pages/${page.id}/restore`, { token: people.member.token })).status, 204);
  });

  it("empties the trash of pages older than 30 days", async () => {
    const old = await create({ title: "Old" });
    await h.api("DELETE", `/api/v1/pages/${old.id}`, { token: a.token });
    h.advance(29 * 86400_000);
    const fresh = await create({ title: "Fresh" });
    await h.api("DELETE", `/api/v1/pages/${fresh.id}`, { token: a.token });
    h.advance(2 * 86400_000);
    const trash = (await h.api("GET", `${ws()}/trash`, { token: a.token })).body;
    assert.deepEqual(
      trash.map((p: { title: string }) => p.title),
      ["Fresh"],
    );
    assert.equal((await h.api("POST", `/api/v1/pages/${old.id}/restore`, { token: a.token })).status, 404);
  });

  it("keeps one version a minute and restores one", async () => {
    const page = await create({ title: "Versioned", content: doc("one") });
    await h.api("PATCH", `/api/v1/pages/${page.id}`, { token: a.token, body: { content: doc("two") } });
    let versions = (await h.api("GET", `/api/v1/pages/${page.id}/versions`, { token: a.token })).body;
    assert.equal(versions.length, 1);
    h.advance(61_000);
    await h.api("PATCH", `/api/v1/pages/${page.id}`, { token: a.token, body: { content: doc("three") } });
    await h.api("PATCH", `/api/v1/pages/${page.id}`, { token: a.token, body: { title: "Only the title" } });
    versions = (await h.api("GET", `/api/v1/pages/${page.id}/versions`, { token: a.token })).body;
    assert.equal(versions.length, 2);
    const older = (await h.api("GET", `/api/v1/pages/${page.id}/versions/${versions[1].id}`, { token: a.token })).body;
    assert.deepEqual(older.content, doc("two"));
    assert.equal(
      (await h.api("POST", `/api/v1/pages/${page.id}/versions/${versions[1].id}/restore`, { token: a.token })).status,
      204,
    );
    assert.deepEqual((await h.api("GET", `/api/v1/pages/${page.id}`, { token: a.token })).body.content, doc("two"));
  });

  it("puts permission only on pages reached through a share or as a guest", async () => {
    const page = await create({ title: "Own" });
    const binned = await create({ title: "Binned" });
    await h.api("DELETE", `/api/v1/pages/${binned.id}`, { token: a.token });
    const replies: [string, () => Promise<{ status: number; body: unknown }>][] = [
      ["create", () => h.api("POST", `${ws()}/pages`, { token: a.token, body: { title: "New" } })],
      ["get", () => h.api("GET", `/api/v1/pages/${page.id}`, { token: a.token })],
      ["update", () => h.api("PATCH", `/api/v1/pages/${page.id}`, { token: a.token, body: { title: "Own!" } })],
      ["duplicate", () => h.api("POST", `/api/v1/pages/${page.id}/duplicate`, { token: a.token })],
      ["lock", () => h.api("POST", `/api/v1/pages/${page.id}/lock`, { token: a.token })],
      ["unlock", () => h.api("POST", `/api/v1/pages/${page.id}/unlock`, { token: a.token })],
    ];
    for (const [name, reply] of replies) {
      const { status, body } = await reply();
      assert.ok(status < 300 && !("permission" in (body as object)), name);
    }
    for (const list of ["pages", "trash"]) {
      const records = (await h.api("GET", `${ws()}/${list}`, { token: a.token })).body as object[];
      assert.ok(records.length > 0 && records.every((p) => !("permission" in p)), list);
    }

    const guest = await h.signUp("perm-guest@example.com");
    const outsider = await h.signUp("perm-outsider@example.com");
    await h.addMember(a, guest, "guest");
    await h.api("POST", `/api/v1/pages/${page.id}/shares`, {
      token: a.token,
      body: { email: outsider.email, permission: "edit" },
    });
    const seen: [string, string, string | undefined][] = [
      [
        "guest get",
        guest.token,
        (await h.api("GET", `/api/v1/pages/${page.id}`, { token: guest.token })).body.permission,
      ],
      ["guest list", guest.token, (await h.api("GET", `${ws()}/pages`, { token: guest.token })).body[0].permission],
      ["guest trash", guest.token, (await h.api("GET", `${ws()}/trash`, { token: guest.token })).body[0].permission],
      [
        "share get",
        outsider.token,
        (await h.api("GET", `/api/v1/pages/${page.id}`, { token: outsider.token })).body.permission,
      ],
      [
        "share update",
        outsider.token,
        (await h.api("PATCH", `/api/v1/pages/${page.id}`, { token: outsider.token, body: { title: "Theirs" } })).body
          .permission,
      ],
      [
        "share lock",
        outsider.token,
        (await h.api("POST", `/api/v1/pages/${page.id}/lock`, { token: outsider.token })).body.permission,
      ],
      [
        "share unlock",
        outsider.token,
        (await h.api("POST", `/api/v1/pages/${page.id}/unlock`, { token: outsider.token })).body.permission,
      ],
      [
        "shared with me",
        outsider.token,
        (await h.api("GET", "/api/v1/shared-with-me", { token: outsider.token })).body[0].permission,
      ],
    ];
    assert.deepEqual(
      seen.map(([name, , p]) => [name, p]),
      [
        ["guest get", "view"],
        ["guest list", "view"],
        ["guest trash", "view"],
        ["share get", "edit"],
        ["share update", "edit"],
        ["share lock", "edit"],
        ["share unlock", "edit"],
        ["shared with me", "edit"],
      ],
    );
  });

  it("locks a page against other people's edits and duplicates a page with its database", async () => {
    const other = await h.signUp("colleague@example.com", "Col");
    await h.api("POST", `${ws()}/invitations`, { token: a.token, body: { email: other.email, role: "member" } });
    const inv = (await h.api("GET", "/api/v1/me/invitations", { token: other.token })).body[0];
    await h.api("POST", `/api/v1/invitations/${inv.token}/accept`, { token: other.token });

    const page = await create({ title: "Locked" });
    const locked = await h.api("POST", `/api/v1/pages/${page.id}/lock`, { token: a.token });
    assert.deepEqual([locked.body.locked_by, locked.body.locked_by_name], [a.userId, "Pat"]);
    assert.equal(
      (await h.api("PATCH", `/api/v1/pages/${page.id}`, { token: other.token, body: { title: "x" } })).status,
      403,
    );
    assert.equal((await h.api("POST", `/api/v1/pages/${page.id}/unlock`, { token: other.token })).status, 403);
    assert.equal((await h.api("POST", `/api/v1/pages/${page.id}/unlock`, { token: a.token })).body.locked_by, null);

    const database = (await h.api("POST", `${ws()}/databases`, { token: a.token, body: { title: "Tasks" } })).body;
    const prop = (
      await h.api("POST", `/api/v1/databases/${database.id}/properties`, {
        token: a.token,
        body: { name: "Name", type: "text", config: {} },
      })
    ).body;
    await h.api("POST", `/api/v1/databases/${database.id}/rows`, {
      token: a.token,
      body: { cells: { [prop.id]: "first" } },
    });
    const copy = (await h.api("POST", `/api/v1/pages/${database.page_id}/duplicate`, { token: a.token })).body;
    assert.equal(copy.title, "Tasks (copy)");
    const copyDb = (await h.api("GET", `/api/v1/pages/${copy.id}/database`, { token: a.token })).body;
    assert.notEqual(copyDb.properties[0].id, prop.id);
    const rows = (await h.api("GET", `/api/v1/databases/${copyDb.id}/rows`, { token: a.token })).body;
    assert.deepEqual(rows[0].cells, { [copyDb.properties[0].id]: "first" });
  });
});
