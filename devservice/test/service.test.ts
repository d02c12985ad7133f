import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import WebSocket from "ws";
import { startService, type Account, type Harness } from "./helpers.js";

describe("databases over HTTP", () => {
  let h: Harness;
  let a: Account;
  before(async () => {
    h = await startService();
    a = await h.signUp("db@example.com");
  });
  after(() => h.close());

  it("filters and sorts rows by the query, merges cell edits and drops cells of removed columns", async () => {
    const database = (
      await h.api("POST", `/api/v1/workspaces/${a.workspaceId}/databases`, { token: a.token, body: { title: "Stock" } })
    ).body;
    assert.deepEqual([database.properties, database.views.map((v: { type: string }) => v.type)], [[], ["table"]]);
    const name = (
      await h.api("POST", `/api/v1/databases/${database.id}/properties`, {
        token: a.token,
        body: { name: "Name", type: "text", config: {} },
      })
    ).body;
    const qty = (
      await h.api("POST", `/api/v1/databases/${database.id}/properties`, {
        token: a.token,
        body: { name: "Qty", type: "number", config: { format: "number" } },
      })
    ).body;
    for (const [n, q] of [
      ["b", 9],
      ["a", 10],
      ["c", 100],
    ] as const) {
      await h.api("POST", `/api/v1/databases/${database.id}/rows`, {
        token: a.token,
        body: { cells: { [name.id]: n, [qty.id]: q } },
      });
    }
    const filters = encodeURIComponent(JSON.stringify([{ property_id: qty.id, operator: "greater_than", value: 9 }]));
    const sorts = encodeURIComponent(JSON.stringify([{ property_id: qty.id, direction: "desc" }]));
    const rows = (
      await h.api("GET", `/api/v1/databases/${database.id}/rows?filters=${filters}&sorts=${sorts}`, { token: a.token })
    ).body;
    assert.deepEqual(
      rows.map((r: { cells: Record<string, string> }) => r.cells[name.id]),
      ["c", "a"],
    );
    assert.equal(
      (await h.api("GET", `/api/v1/databases/${database.id}/rows?filters=nope`, { token: a.token })).status,
      400,
    );

    // Simultaneous edits of different cells of one row all survive.
    const extra = await Promise.all(
      Array.from({ length: 8 }, (_, i) =>
        h.api("POST", `/api/v1/databases/${database.id}/properties`, {
          token: a.token,
          body: { name: `C${i}`, type: "number" },
        }),
      ),
    );
    await Promise.all(
      extra.map((p, i) =>
        h.api("PATCH", `/api/v1/databases/${database.id}/rows/${rows[1].id}`, {
          token: a.token,
          body: { cells: { [p.body.id]: i } },
        }),
      ),
    );
    const edited = (await h.api("GET", `/api/v1/databases/${database.id}/rows`, { token: a.token })).body.find(
      (r: { id: string }) => r.id === rows[1].id,
    );
    assert.deepEqual(
      extra.map((p) => edited.cells[p.body.id]),
      [0, 1, 2, 3, 4, 5, 6, 7],
    );
    for (const p of extra)
      await h.api("DELETE", `/api/v1/databases/${database.id}/properties/${p.body.id}`, { token: a.token });

    const row = rows[0];
    const merged = await h.api("PATCH", `/api/v1/databases/${database.id}/rows/${row.id}`, {
      token: a.token,
      body: { cells: { [qty.id]: 5 } },
    });
    assert.deepEqual(merged.body.cells, { [name.id]: "c", [qty.id]: 5 });
    await h.api("DELETE", `/api/v1/databases/${database.id}/properties/${qty.id}`, { token: a.token });
    const after = (await h.api("GET", `/api/v1/databases/${database.id}/rows`, { token: a.token })).body;
    assert.ok(after.every((r: { cells: object }) => !(qty.id in r.cells)));

    const third = (
      await h.api("POST", `/api/v1/databases/${database.id}/properties`, {
        token: a.token,
        body: { name: "Due", type: "date" },
      })
    ).body;
    assert.equal(
      (
        await h.api("POST", `/api/v1/databases/${database.id}/properties/reorder`, {
          token: a.token,
          body: { ordered_ids: [third.id, name.id] },
        })
      ).status,
      204,
    );
    const props = (await h.api("GET", `/api/v1/databases/${database.id}/properties`, { token: a.token })).body;
    assert.deepEqual(
      props.map((p: { id: string }) => p.id),
      [third.id, name.id],
    );
    const view = (
      await h.api("PATCH", `/api/v1/databases/${database.id}/views/${database.views[0].id}`, {
        token: a.token,
        body: { config: { filters: [], sorts: [] } },
      })
    ).body;
    assert.deepEqual(view.config, { filters: [], sorts: [] });
  });
});

describe("formula columns in row queries", () => {
  let h: Harness;
  let a: Account;
  before(async () => {
    h = await startService();
    a = await h.signUp("formula@example.com");
  });
  after(() => h.close());

  it("filters and sorts by the computed values, for the signed-in and the public listing alike", async () => {
    const database = (
      await h.api("POST", `/api/v1/workspaces/${a.workspaceId}/databases`, {
        token: a.token,
        body: { title: "Orders" },
      })
    ).body;
    const property = async (body: object) =>
      (await h.api("POST", `/api/v1/databases/${database.id}/properties`, { token: a.token, body })).body;
    const name = await property({ name: "Name", type: "text", config: {} });
    const qty = await property({ name: "Qty", type: "number", config: {} });
    const double = await property({ name: "Double", type: "formula", config: { formula: `{${qty.id}}*2` } });
    for (const [n, q] of [
      ["ten", 10],
      ["minus", -5],
      ["small", -1],
      ["half", 2.5],
      ["none", undefined],
      ["hundred", 100],
    ] as const) {
      await h.api("POST", `/api/v1/databases/${database.id}/rows`, {
        token: a.token,
        body: { cells: { [name.id]: n, ...(q === undefined ? {} : { [qty.id]: q }) } },
      });
    }
    const token = (
      await h.api("POST", `/api/v1/pages/${database.page_id}/share-link`, {
        token: a.token,
        body: { permission: "view" },
      })
    ).body.token;
    const names = async (urlPath: string, query: { filters?: object[]; sorts?: object[] }) => {
      const q = new URLSearchParams();
      if (query.filters) q.set("filters", JSON.stringify(query.filters));
      if (query.sorts) q.set("sorts", JSON.stringify(query.sorts));
      const res = await h.api("GET", `${urlPath}?${q}`, { token: a.token });
      assert.equal(res.status, 200);
      // Formula cells stay unstored in the reply too.
      assert.ok(res.body.every((r: { cells: object }) => !(double.id in r.cells)));
      return res.body.map((r: { cells: Record<string, string> }) => r.cells[name.id]);
    };
    const cases: [string, { filters?: object[]; sorts?: object[] }, string[]][] = [
      ["equals", { filters: [{ property_id: double.id, operator: "equals", value: "20" }] }, ["ten"]],
      [
        "is not empty",
        { filters: [{ property_id: double.id, operator: "is_not_empty", value: "" }] },
        ["ten", "minus", "small", "half", "hundred"],
      ],
      [
        "contains, on the number's text",
        { filters: [{ property_id: double.id, operator: "contains", value: "0" }] },
        ["ten", "minus", "hundred"],
      ],
      [
        "sorted descending, as numbers, empty last",
        { sorts: [{ property_id: double.id, direction: "desc" }] },
        ["hundred", "ten", "half", "small", "minus", "none"],
      ],
    ];
    for (const [what, query, expected] of cases) {
      assert.deepEqual(await names(`/api/v1/databases/${database.id}/rows`, query), expected, what);
      assert.deepEqual(
        await names(`/api/v1/shared/${token}/databases/${database.id}/rows`, query),
        expected,
        `${what}, public`,
      );
    }
  });
});

describe("formula cycles", () => {
  let h: Harness;
  let a: Account;
  before(async () => {
    h = await startService();
    a = await h.signUp("cycles@example.com");
  });
  after(() => h.close());

  it("refuses a formula that references itself or closes a cycle, on update and on a type change, and keeps the old one", async () => {
    const database = (
      await h.api("POST", `/api/v1/workspaces/${a.workspaceId}/databases`, { token: a.token, body: { title: "Loop" } })
    ).body;
    const url = `/api/v1/databases/${database.id}/properties`;
    const create = (body: object) => h.api("POST", url, { token: a.token, body });
    const qty = (await create({ name: "Qty", type: "number", config: {} })).body;
    const a1 = (await create({ name: "A", type: "formula", config: { formula: `{${qty.id}} + 1` } })).body;
    const b1 = (await create({ name: "B", type: "formula", config: { formula: `{${a1.id}} * 2` } })).body;
    const c1 = (await create({ name: "C", type: "text", config: { formula: `{${b1.id}}` } })).body;
    assert.deepEqual([qty.id, a1.id, b1.id, c1.id].map(Boolean), [true, true, true, true]);

    const cases: [string, string, object, number, string | undefined][] = [
      ["itself", a1.id, { config: { formula: `{${a1.id}} + 1` } }, 400, "Formula cannot reference itself"],
      ["through B", a1.id, { config: { formula: `{${b1.id}} - 1` } }, 400, "Circular reference detected"],
      [
        "through B, with the type",
        a1.id,
        { type: "formula", config: { formula: `{${b1.id}}` } },
        400,
        "Circular reference detected",
      ],
      // C's stored text config becomes a formula by the type alone: {B} -> {A} -> {Qty}, no cycle.
      ["a type change over a stored config", c1.id, { type: "formula" }, 200, undefined],
      ["then A through C", a1.id, { config: { formula: `{${c1.id}}` } }, 400, "Circular reference detected"],
      ["a chain without a cycle", b1.id, { config: { formula: `{${a1.id}} + {${qty.id}}` } }, 200, undefined],
      ["a renamed formula of the cycle stays a name change", a1.id, { name: "A2" }, 200, undefined],
    ];
    for (const [what, id, body, status, error] of cases) {
      const res = await h.api("PATCH", `${url}/${id}`, { token: a.token, body });
      assert.equal(res.status, status, what);
      if (error !== undefined) assert.deepEqual(res.body, { error }, what);
    }
    const stored = (await h.api("GET", url, { token: a.token })).body as { id: string; config: { formula?: string } }[];
    assert.equal(stored.find((p) => p.id === a1.id)?.config.formula, `{${qty.id}} + 1`);
  });
});

describe("files, preferences, notifications and export", () => {
  let h: Harness;
  let a: Account;
  before(async () => {
    h = await startService({ storageLimitBytes: 64, maxUploadBytes: 128 });
    a = await h.signUp("files@example.com", "Fay");
  });
  after(() => h.close());

  const upload = (content: string, name: string, type: string) => {
    const form = new FormData();
    form.append("file", new Blob([content], { type }), name);
    return fetch(`${h.base}/api/v1/workspaces/${a.workspaceId}/files`, {
      method: "POST",
      headers: { authorization: `Bearer ${a.token}` },
      body: form,
    });
  };

  it("stores an upload, serves it back with its type, counts it and deletes it", async () => {
    const res = await upload("\x89PNG fake image", "../../etc/photo.png", "image/png");
    assert.equal(res.status, 201);
    const file = (await res.json()) as {
      id: string;
      url: string;
      filename: string;
      size_bytes: number;
      content_type: string;
    };
    assert.deepEqual(
      [file.filename, file.content_type, file.size_bytes, file.url],
      ["photo.png", "image/png", 16, `/api/v1/files/${file.id}`],
    );
    const back = await fetch(h.base + file.url);
    assert.equal(back.headers.get("content-type"), "image/png");
    assert.equal(await back.text(), "\x89PNG fake image");
    const storage = (await h.api("GET", "/api/v1/me/storage", { token: a.token })).body;
    assert.deepEqual([storage.used_bytes, storage.limit_bytes, storage.files.length], [16, 64, 1]);
    assert.equal((await upload("x".repeat(60), "big.txt", "text/plain")).status, 413);
    assert.equal(fs.readdirSync(path.join(h.dataDir, "files")).length, 1);
    assert.equal((await h.api("DELETE", `/api/v1/files/${file.id}`, { token: a.token })).status, 204);
    assert.equal((await fetch(h.base + file.url)).status, 404);
  });

  it("refuses a file above the upload limit and keeps nothing of it", async () => {
    const res = await upload("y".repeat(200), "huge.bin", "application/octet-stream");
    assert.equal(res.status, 413);
    assert.equal(typeof ((await res.json()) as { error: string }).error, "string");
    assert.equal(fs.readdirSync(path.join(h.dataDir, "files")).length, 0);
  });

  it("keeps unknown preference keys and checks the known ones", async () => {
    const prefs = await h.api("PATCH", "/api/v1/me/preferences", {
      token: a.token,
      body: { pinned_toolbar_items: ["bold"], ai_settings: { enabled: true }, theme: "dark" },
    });
    assert.deepEqual(prefs.body, { pinned_toolbar_items: ["bold"], ai_settings: { enabled: true }, theme: "dark" });
    await h.api("PATCH", "/api/v1/me/preferences", { token: a.token, body: { ai_settings: { enabled: false } } });
    assert.equal((await h.api("GET", "/api/v1/me/preferences", { token: a.token })).body.theme, "dark");
    assert.equal(
      (await h.api("PATCH", "/api/v1/me/preferences", { token: a.token, body: { pinned_toolbar_items: "bold" } }))
        .status,
      400,
    );
  });

  it("notifies the page's author of comments and replies, unless muted", async () => {
    const b = await h.signUp("commenter@example.com", "Cam");
    await h.api("POST", `/api/v1/workspaces/${a.workspaceId}/invitations`, {
      token: a.token,
      body: { email: b.email, role: "member" },
    });
    const inv = (await h.api("GET", "/api/v1/me/invitations", { token: b.token })).body[0];
    await h.api("POST", `/api/v1/invitations/${inv.token}/accept`, { token: b.token });
    const page = (
      await h.api("POST", `/api/v1/workspaces/${a.workspaceId}/pages`, { token: a.token, body: { title: "Plan" } })
    ).body;
    const comment = (
      await h.api("POST", `/api/v1/pages/${page.id}/comments`, {
        token: b.token,
        body: { content: "Question?", parent_id: null, block_id: "blk" },
      })
    ).body;
    await h.api("POST", `/api/v1/pages/${page.id}/comments`, {
      token: a.token,
      body: { content: "Answer", parent_id: comment.id, block_id: null },
    });
    const thread = (await h.api("GET", `/api/v1/pages/${page.id}/comments`, { token: a.token })).body;
    assert.deepEqual([thread.length, thread[0].replies[0].content, thread[0].block_id], [1, "Answer", "blk"]);
    assert.equal((await h.api("GET", "/api/v1/notifications/unread-count", { token: a.token })).body.count, 1);
    const bNotes = (await h.api("GET", "/api/v1/notifications?unread=true", { token: b.token })).body;
    assert.deepEqual(
      bNotes.map((n: { type: string }) => n.type),
      ["comment_reply", "invitation"],
    );

    await h.api("POST", `/api/v1/pages/${page.id}/mute`, { token: a.token });
    assert.deepEqual((await h.api("GET", `/api/v1/pages/${page.id}/mute`, { token: a.token })).body, { muted: true });
    await h.api("POST", `/api/v1/pages/${page.id}/comments`, {
      token: b.token,
      body: { content: "Again", parent_id: null, block_id: null },
    });
    await h.api("POST", `/api/v1/pages/${page.id}/mention-notify`, {
      token: b.token,
      body: { mentioned_user_id: a.userId },
    });
    assert.equal((await h.api("GET", "/api/v1/notifications/unread-count", { token: a.token })).body.count, 1);
    await h.api("POST", "/api/v1/notifications/mark-all-read", { token: a.token });
    assert.equal((await h.api("GET", "/api/v1/notifications/unread-count", { token: a.token })).body.count, 0);
    assert.equal((await h.api("PATCH", `/api/v1/notifications/${bNotes[0].id}/read`, { token: a.token })).status, 404);
  });

  it("exports the user's data as a named JSON download", async () => {
    const res = await fetch(`${h.base}/api/v1/me/export`, { headers: { authorization: `Bearer ${a.token}` } });
    assert.match(
      res.headers.get("content-disposition")!,
      /^attachment; filename="ombry-data-export-2026-03-02\.json"$/,
    );
    const data = (await res.json()) as { user: { email: string }; workspaces: { pages: unknown[] }[] };
    assert.equal(data.user.email, a.email);
    assert.ok(data.workspaces[0]!.pages.length >= 1);
  });
});

describe("assistant, promotions and default pages", () => {
  let h: Harness;
  let admin: Account;
  const script = path.join(os.tmpdir(), `ai-script-${process.pid}.json`);
  before(async () => {
    fs.writeFileSync(
      script,
      JSON.stringify({
        model: "canned",
        replies: [
          { match: "create", tool_calls: [{ name: "create_page", arguments: { title: "New" } }] },
          { content: "Hello from the script", credits: 2 },
        ],
      }),
    );
    h = await startService({ aiScriptFile: script, aiDailyCredits: 3, accessTokenTtl: 7 * 86400 });
    admin = await h.signUp("admin@example.com", "Ada");
  });
  after(async () => {
    fs.rmSync(script, { force: true });
    await h.close();
  });

  it("answers chat turns from the script, in the chat-completions shape, within the day's credits", async () => {
    const chat = (content: string) =>
      h.api("POST", "/api/v1/ai/chat", {
        token: admin.token,
        body: { model: "canned", messages: [{ role: "user", content }] },
      });
    assert.deepEqual([(await chat("hi")).status, (await chat("hi")).body], [403, { error: "AI consent required" }]);
    await h.api("POST", "/api/v1/ai/consent", { token: admin.token });
    assert.deepEqual((await h.api("GET", "/api/v1/ai/consent", { token: admin.token })).body.consented, true);
    const text = await chat("hi");
    assert.deepEqual(text.body.response.choices[0].message, { role: "assistant", content: "Hello from the script" });
    const tool = (await chat("please create a page")).body.response.choices[0];
    assert.equal(tool.finish_reason, "tool_calls");
    assert.deepEqual(tool.message.tool_calls[0], {
      id: "call_0",
      type: "function",
      function: { name: "create_page", arguments: '{"title":"New"}' },
    });
    const usage = (await h.api("GET", "/api/v1/ai/usage", { token: admin.token })).body;
    assert.deepEqual([usage.daily.used, usage.daily.limit], [3, 3]);
    assert.deepEqual((await chat("hi")).body, { error: "daily_limit_exceeded" });
    h.advance(86400_000);
    assert.equal((await chat("hi")).status, 200);
  });

  it("answers a limit change with the limits that now hold, and refuses a negative one", async () => {
    // A service of its own: the other tests here count the accounts.
    const h = await startService();
    const admin = await h.signUp("first@example.com", "Ada");
    const other = await h.signUp("limits@example.com", "Lim");
    const path = `/api/v1/admin/ai/limits/${other.userId}`;
    const set = await h.api("PATCH", path, { token: admin.token, body: { daily_credits: 7, weekly_credits: 70 } });
    assert.deepEqual([set.status, set.body], [200, { user_id: other.userId, daily_credits: 7, weekly_credits: 70 }]);
    const refused = await h.api("PATCH", path, { token: admin.token, body: { daily_credits: -1, weekly_credits: 70 } });
    assert.equal(refused.status, 400);
    const listed = (await h.api("GET", "/api/v1/admin/ai/limits", { token: admin.token })).body.users.find(
      (u: { user_id: string }) => u.user_id === other.userId,
    );
    assert.deepEqual([listed.daily_credits, listed.weekly_credits], [7, 70]);
    assert.equal(
      (await h.api("PATCH", path, { token: other.token, body: { daily_credits: 1, weekly_credits: 1 } })).status,
      403,
    );
    await h.close();
  });

  it("answers tool results from the script's after_tool replies, and scripted failures with their status", async () => {
    const file = path.join(os.tmpdir(), `ai-script-tools-${process.pid}.json`);
    fs.writeFileSync(
      file,
      JSON.stringify({
        replies: [
          { match: "create", tool_calls: [{ name: "create_page", arguments: { title: "New" } }] },
          { match: "busy", error: "provider_rate_limited", status: 429 },
          { after_tool: "create_page", content: "Created it." },
          { content: "Plain" },
        ],
      }),
    );
    const svc = await startService({ aiScriptFile: file });
    const u = await svc.signUp("tools@example.com");
    await svc.api("POST", "/api/v1/ai/consent", { token: u.token });
    const chat = (messages: unknown[]) =>
      svc.api("POST", "/api/v1/ai/chat", { token: u.token, body: { model: "m", messages } });
    const ask = { role: "user", content: "please create a page" };
    const call = (await chat([ask])).body.response.choices[0].message;
    assert.equal(call.tool_calls[0].function.name, "create_page");
    const answered = [ask, call, { role: "tool", content: "Created page", tool_call_id: call.tool_calls[0].id }];
    assert.deepEqual((await chat(answered)).body.response.choices[0].message, {
      role: "assistant",
      content: "Created it.",
    });
    const other = [
      ask,
      {
        role: "assistant",
        content: null,
        tool_calls: [{ id: "x", type: "function", function: { name: "list_pages", arguments: "{}" } }],
      },
      { role: "tool", content: "[]", tool_call_id: "x" },
    ];
    assert.equal((await chat(other)).body.response.choices[0].message.content, "Done.");
    const busy = await chat([{ role: "user", content: "are you busy?" }]);
    assert.deepEqual([busy.status, busy.body], [429, { error: "provider_rate_limited" }]);
    const usage = (await svc.api("GET", "/api/v1/ai/usage", { token: u.token })).body;
    assert.equal(usage.daily.used, 3);
    await svc.close();
    fs.rmSync(file, { force: true });
  });

  it("answers 503 when no script is configured", async () => {
    const bare = await startService();
    const u = await bare.signUp("bare@example.com");
    await bare.api("POST", "/api/v1/ai/consent", { token: u.token });
    const res = await bare.api("POST", "/api/v1/ai/chat", { token: u.token, body: { messages: [] } });
    assert.equal(res.status, 503);
    assert.match(res.body.error, /not available/);
    await bare.close();
  });

  it("applies a promotion code at sign-up until it is used up", async () => {
    const created = await h.api("POST", "/api/v1/admin/promo-codes", {
      token: admin.token,
      body: {
        code: "SPRING",
        sponsor_name: "Acme",
        daily_limit_credits: 50,
        weekly_limit_credits: 200,
        duration_days: 10,
        max_redemptions: 1,
        expires_at: null,
        active: true,
      },
    });
    assert.equal(created.status, 201);
    const reg = await h.api("POST", "/api/v1/auth/register", {
      body: {
        email: "promo@example.com",
        password: "correct horse",
        name: "P",
        accept_terms: true,
        promo_code: "spring",
      },
    });
    assert.equal(reg.body.promo_applied.sponsor_name, "Acme");
    assert.equal(reg.body.promo_applied.daily_limit_credits, 50);
    const usage = (await h.api("GET", "/api/v1/ai/usage", { token: reg.body.access_token })).body;
    assert.equal(usage.daily.limit, 50);
    const second = await h.api("POST", "/api/v1/auth/register", {
      body: {
        email: "promo2@example.com",
        password: "correct horse",
        name: "Q",
        accept_terms: true,
        promo_code: "SPRING",
      },
    });
    assert.equal(second.body.promo_applied, undefined);
    const list = (await h.api("GET", "/api/v1/admin/promo-codes", { token: admin.token })).body.promo_codes;
    assert.equal(list[0].redemption_count, 1);
    const off = await h.api("PATCH", `/api/v1/admin/promo-codes/${list[0].id}`, {
      token: admin.token,
      body: { active: false },
    });
    assert.equal(off.body.active, false);
  });

  it("clones the default pages into the workspace of a new account", async () => {
    const page = (
      await h.api("POST", `/api/v1/workspaces/${admin.workspaceId}/pages`, {
        token: admin.token,
        body: { title: "Welcome", icon: "👋", content: { type: "doc", content: [] } },
      })
    ).body;
    const template = await h.api("POST", `/api/v1/admin/default-pages/from-page/${page.id}`, { token: admin.token });
    assert.deepEqual([template.body.title, template.body.database_snapshots], ["Welcome", []]);
    const fresh = await h.signUp("fresh@example.com");
    const pages = (await h.api("GET", `/api/v1/workspaces/${fresh.workspaceId}/pages`, { token: fresh.token })).body;
    assert.deepEqual(
      pages.map((p: { title: string; icon: string }) => [p.title, p.icon]),
      [["Welcome", "👋"]],
    );
    const stats = (await h.api("GET", "/api/v1/admin/stats", { token: admin.token })).body;
    assert.equal(stats.total_users, 4);
  });
});

describe("test switch and CORS", () => {
  let h: Harness;
  before(async () => {
    h = await startService();
  });
  after(() => h.close());

  it("injects faults per route: status and body, HTML, dropped connection, a limited number of times", async () => {
    await h.api("POST", "/__test/faults", {
      body: { method: "GET", path: "/api/v1/health", status: 500, body: {}, times: 1 },
    });
    assert.deepEqual(
      [(await h.api("GET", "/api/v1/health")).status, (await h.api("GET", "/api/v1/health")).status],
      [500, 200],
    );
    await h.api("POST", "/__test/faults", {
      body: { path: "/api/v1/auth/*", status: 502, html: "<html>Bad gateway</html>" },
    });
    const html = await h.api("POST", "/api/v1/auth/login", { body: {} });
    assert.deepEqual(
      [html.status, html.body, html.headers.get("content-type")],
      [502, "<html>Bad gateway</html>", "text/html; charset=utf-8"],
    );
    await h.api("DELETE", "/__test/faults");
    await h.api("POST", "/__test/faults", { body: { path: "/api/v1/health", drop: true, delay_ms: 5 } });
    await assert.rejects(fetch(`${h.base}/api/v1/health`));
    await h.api("DELETE", "/__test/faults");
    assert.equal((await h.api("GET", "/api/v1/health")).status, 200);
  });

  it("applies faults to collaboration upgrades: dropped, refused with a status, delayed", async () => {
    // Resolves with how the upgrade ended and when.
    const open = () =>
      new Promise<{ outcome: string; ms: number }>((resolve) => {
        const started = Date.now();
        const socket = new WebSocket(`ws://127.0.0.1:${h.port}/collab`);
        const done = (outcome: string) => {
          resolve({ outcome, ms: Date.now() - started });
          socket.terminate();
        };
        socket.once("open", () => done("open"));
        socket.once("unexpected-response", (_req, res) => done(`status ${res.statusCode}`));
        socket.once("error", () => done("error"));
      });
    await h.api("POST", "/__test/faults", { body: { path: "/collab", drop: true, times: 1 } });
    await h.api("POST", "/__test/faults", { body: { path: "/collab", status: 503, times: 1 } });
    await h.api("POST", "/__test/faults", { body: { path: "/api/*", delay_ms: 5000 } });
    assert.deepEqual([(await open()).outcome, (await open()).outcome], ["error", "status 503"]);
    // A fault on other paths leaves the socket alone.
    const plain = await open();
    assert.equal(plain.outcome, "open");
    await h.api("DELETE", "/__test/faults");
    await h.api("POST", "/__test/faults", { body: { path: "/collab", delay_ms: 400 } });
    const delayed = await open();
    assert.equal(delayed.outcome, "open");
    assert.ok(delayed.ms >= 400, `opened after ${delayed.ms} ms`);
    await h.api("DELETE", "/__test/faults");
  });

  it("moves the service clock forward on request, so that saves a minute apart make versions of their own", async () => {
    const a = await h.signUp("clock@example.com");
    const doc = (text: string) => ({
      type: "doc",
      content: [{ type: "paragraph", content: [{ type: "text", text }] }],
    });
    const page = (
      await h.api("POST", `/api/v1/workspaces/${a.workspaceId}/pages`, {
        token: a.token,
        body: { title: "T", content: doc("one") },
      })
    ).body;
    const save = (text: string) =>
      h.api("PATCH", `/api/v1/pages/${page.id}`, { token: a.token, body: { content: doc(text) } });
    await save("two");
    assert.equal((await h.api("POST", "/__test/clock", { body: { advance_ms: 61_000 } })).status, 200);
    await save("three");
    const versions = (await h.api("GET", `/api/v1/pages/${page.id}/versions`, { token: a.token })).body as {
      created_at: string;
    }[];
    assert.equal(versions.length, 2);
    assert.equal(Date.parse(versions[0]!.created_at) - Date.parse(versions[1]!.created_at), 61_000);
    assert.equal((await h.api("POST", "/__test/clock", { body: { advance_ms: -1 } })).status, 400);
  });

  it("logs requests and resets all data", async () => {
    await h.api("DELETE", "/__test/requests");
    const a = await h.signUp("reset@example.com");
    const log = (await h.api("GET", "/__test/requests")).body;
    assert.deepEqual(
      log.map((r: { method: string; path: string; status: number }) => `${r.method} ${r.path} ${r.status}`),
      ["POST /api/v1/auth/register 201", "GET /api/v1/workspaces 200"],
    );
    assert.equal((await h.api("POST", "/__test/reset")).status, 204);
    assert.equal((await h.api("GET", "/api/v1/me", { token: a.token })).status, 401);
    assert.equal(
      (await h.api("POST", "/api/v1/auth/login", { body: { email: a.email, password: "correct horse" } })).status,
      401,
    );
  });

  it("has no test endpoints unless switched on", async () => {
    const off = await startService({ testMode: false });
    assert.equal((await off.api("POST", "/__test/reset")).status, 404);
    await off.close();
  });

  it("allows the app origin and loopback origins, with preflight for PATCH and Authorization", async () => {
    for (const origin of ["ombry://localhost", "http://127.0.0.1:5173", "http://localhost:41234"]) {
      const res = await fetch(`${h.base}/api/v1/pages/x`, {
        method: "OPTIONS",
        headers: {
          origin,
          "access-control-request-method": "PATCH",
          "access-control-request-headers": "authorization,content-type",
        },
      });
      assert.equal(res.status, 204, origin);
      assert.equal(res.headers.get("access-control-allow-origin"), origin);
      assert.match(res.headers.get("access-control-allow-methods")!, /PATCH.*DELETE|DELETE.*PATCH/);
      assert.match(res.headers.get("access-control-allow-headers")!.toLowerCase(), /authorization/);
    }
    const foreign = await fetch(`${h.base}/api/v1/health`, { headers: { origin: "https://evil.example" } });
    assert.equal(foreign.headers.get("access-control-allow-origin"), null);
  });
});
