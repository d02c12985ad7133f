import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { startService, type Account, type Harness } from "./helpers.js";

describe("deleting an account", () => {
  let h: Harness;
  let n = 0;
  const person = (name: string) => h.signUp(`${name}-${++n}@example.com`, name);
  const deleteMe = (a: Account) =>
    h.api("DELETE", "/api/v1/me", { token: a.token, body: { password: "correct horse", confirm: "DELETE" } });
  const role = async (a: Account, workspaceId: string) =>
    (await h.api("GET", `/api/v1/workspaces/${workspaceId}`, { token: a.token })).body.role;

  before(async () => {
    h = await startService();
  });
  after(() => h.close());

  it("hands a shared workspace to its longest-standing admin, else its longest-standing member", async () => {
    const cases: { members: [string, "admin" | "member" | "guest"][]; heir: string }[] = [
      {
        members: [
          ["guest", "guest"],
          ["m1", "member"],
          ["m2", "member"],
        ],
        heir: "m1",
      },
      {
        members: [
          ["m", "member"],
          ["a", "admin"],
        ],
        heir: "a",
      },
      {
        members: [
          ["a1", "admin"],
          ["m", "member"],
          ["a2", "admin"],
        ],
        heir: "a1",
      },
    ];
    for (const { members, heir } of cases) {
      const leaving = await person("leaving");
      const page = (
        await h.api("POST", `/api/v1/workspaces/${leaving.workspaceId}/pages`, {
          token: leaving.token,
          body: { title: "Team notes" },
        })
      ).body;
      const people = new Map<string, Account>();
      for (const [name, r] of members) {
        people.set(name, await person(name));
        await h.addMember(leaving, people.get(name)!, r);
        h.advance(1000);
      }
      assert.equal((await deleteMe(leaving)).status, 204);
      assert.equal(await role(people.get(heir)!, leaving.workspaceId), "owner", heir);
      for (const [name, r] of members)
        if (name !== heir) assert.equal(await role(people.get(name)!, leaving.workspaceId), r, name);
      const members_ = (
        await h.api("GET", `/api/v1/workspaces/${leaving.workspaceId}/members`, { token: people.get(heir)!.token })
      ).body;
      assert.equal(members_.length, members.length);
      assert.equal(
        (await h.api("GET", `/api/v1/pages/${page.id}`, { token: people.get(heir)!.token })).body.title,
        "Team notes",
      );
    }
  });

  it("is refused, changing nothing, while a workspace it owns has only guests besides it", async () => {
    const leaving = await person("owner");
    const guest = await person("guest");
    await h.addMember(leaving, guest, "guest");
    const res = await deleteMe(leaving);
    assert.equal(res.status, 409);
    assert.match(res.body.error, /"owner's Workspace" has only guests/);
    assert.equal((await h.api("GET", "/api/v1/me", { token: leaving.token })).status, 200);
    assert.equal(await role(guest, leaving.workspaceId), "guest");
    // Removing the guest lets the deletion through, and the workspace goes with the account.
    await h.api("DELETE", `/api/v1/workspaces/${leaving.workspaceId}/members/${guest.userId}`, {
      token: leaving.token,
    });
    assert.equal((await deleteMe(leaving)).status, 204);
    assert.equal((await h.api("GET", `/api/v1/workspaces/${leaving.workspaceId}`, { token: guest.token })).status, 404);
  });

  it("keeps the threads of others, under a deleted author", async () => {
    const owner = await person("owner");
    const leaving = await person("leaving");
    await h.addMember(owner, leaving, "member");
    const page = (
      await h.api("POST", `/api/v1/workspaces/${owner.workspaceId}/pages`, {
        token: owner.token,
        body: { title: "Discussed" },
      })
    ).body;
    const comment = (body: object, a: Account) =>
      h.api("POST", `/api/v1/pages/${page.id}/comments`, {
        token: a.token,
        body: { parent_id: null, block_id: null, ...body },
      });
    const theirs = (await comment({ content: "Question" }, leaving)).body;
    await comment({ content: "Answer", parent_id: theirs.id }, owner);
    const ours = (await comment({ content: "Note" }, owner)).body;
    await comment({ content: "Seen", parent_id: ours.id }, leaving);
    assert.equal((await deleteMe(leaving)).status, 204);

    const thread = (await h.api("GET", `/api/v1/pages/${page.id}/comments`, { token: owner.token })).body;
    const shape = (c: { content: string; author_id: string | null; author_name: string }) => [
      c.content,
      c.author_id,
      c.author_name,
    ];
    assert.deepEqual(
      thread.map((c: { replies: [] }) => [shape(c as never), c.replies.map(shape)]),
      [
        [["Question", null, "Deleted user"], [["Answer", owner.userId, "owner"]]],
        [["Note", owner.userId, "owner"], [["Seen", null, "Deleted user"]]],
      ],
    );
  });

  it("keeps the files that pages of others still show, and removes the rest", async () => {
    const leaving = await person("leaving");
    const heir = await person("heir");
    await h.addMember(leaving, heir, "admin");
    const solo = (await h.api("POST", "/api/v1/workspaces", { token: leaving.token, body: { name: "Private" } })).body;
    const upload = async (workspaceId: string, name: string) => {
      const form = new FormData();
      form.append("file", new Blob([name], { type: "image/png" }), `${name}.png`);
      const res = await fetch(`${h.base}/api/v1/workspaces/${workspaceId}/files`, {
        method: "POST",
        headers: { authorization: `Bearer ${leaving.token}` },
        body: form,
      });
      return (await res.json()) as { id: string; url: string };
    };
    const files = {
      inSharedPage: await upload(leaving.workspaceId, "shown"),
      onSharedCover: await upload(leaving.workspaceId, "cover"),
      inSharedRow: await upload(leaving.workspaceId, "row"),
      fromPrivateInShared: await upload(solo.id, "pasted"),
      unused: await upload(leaving.workspaceId, "unused"),
      inPrivatePage: await upload(solo.id, "private"),
    };
    const image = (f: { url: string }) => ({ type: "doc", content: [{ type: "image", attrs: { src: f.url } }] });
    const pageIn = (workspaceId: string, body: object) =>
      h.api("POST", `/api/v1/workspaces/${workspaceId}/pages`, { token: leaving.token, body: { title: "p", ...body } });
    await pageIn(leaving.workspaceId, { content: image(files.inSharedPage) });
    await pageIn(leaving.workspaceId, { cover_image: files.onSharedCover.url });
    await pageIn(leaving.workspaceId, { content: image(files.fromPrivateInShared) });
    await pageIn(solo.id, { content: image(files.inPrivatePage) });
    const database = (
      await h.api("POST", `/api/v1/workspaces/${leaving.workspaceId}/databases`, {
        token: leaving.token,
        body: { title: "Links" },
      })
    ).body;
    const url = (
      await h.api("POST", `/api/v1/databases/${database.id}/properties`, {
        token: leaving.token,
        body: { name: "File", type: "url" },
      })
    ).body;
    await h.api("POST", `/api/v1/databases/${database.id}/rows`, {
      token: leaving.token,
      body: { cells: { [url.id]: files.inSharedRow.url } },
    });

    assert.equal((await deleteMe(leaving)).status, 204);
    const kept = ["inSharedPage", "onSharedCover", "inSharedRow", "fromPrivateInShared"];
    const onDisk = fs.readdirSync(path.join(h.dataDir, "files"));
    for (const [name, file] of Object.entries(files)) {
      const res = await fetch(h.base + file.url);
      await res.arrayBuffer();
      assert.equal(res.status, kept.includes(name) ? 200 : 404, name);
      assert.equal(onDisk.includes(file.id), kept.includes(name), name);
    }
    const storage = (await h.api("GET", "/api/v1/me/storage", { token: heir.token })).body;
    assert.deepEqual(
      storage.files.map((f: { id: string }) => f.id).sort(),
      kept.map((k) => files[k as keyof typeof files].id).sort(),
    );
  });
});
