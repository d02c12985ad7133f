import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startService, type Harness } from "./helpers.js";

describe("accounts and tokens", () => {
  let h: Harness;
  before(async () => {
    h = await startService();
  });
  after(() => h.close());

  it("registers, signs in and reads the user; the first account is the administrator", async () => {
    const a = await h.signUp("first@example.com", "First");
    const me = await h.api("GET", "/api/v1/me", { token: a.token });
    assert.deepEqual(me.body, { id: a.userId, email: "first@example.com", name: "First", is_admin: true });
    const b = await h.signUp("second@example.com");
    assert.equal((await h.api("GET", "/api/v1/me", { token: b.token })).body.is_admin, false);

    const login = await h.api("POST", "/api/v1/auth/login", {
      body: { email: "FIRST@example.com", password: "correct horse" },
    });
    assert.equal(login.status, 200);
    assert.equal(login.body.expires_in, 900);
    assert.equal(login.body.user.id, a.userId);
  });

  it("refuses bad sign-ups and sign-ins with an error text", async () => {
    const cases: [unknown, number][] = [
      [{ email: "first@example.com", password: "correct horse", name: "x", accept_terms: true }, 409],
      [{ email: "not-an-email", password: "correct horse", name: "x", accept_terms: true }, 400],
      [{ email: "short@example.com", password: "short", name: "x", accept_terms: true }, 400],
      [{ email: "terms@example.com", password: "correct horse", name: "x" }, 400],
    ];
    for (const [body, status] of cases) {
      const res = await h.api("POST", "/api/v1/auth/register", { body });
      assert.equal(res.status, status, JSON.stringify(body));
      assert.equal(typeof res.body.error, "string");
    }
    const wrong = await h.api("POST", "/api/v1/auth/login", {
      body: { email: "first@example.com", password: "wrong password" },
    });
    assert.deepEqual([wrong.status, wrong.body], [401, { error: "Invalid email or password" }]);
  });

  it("needs a valid, unexpired bearer token on private endpoints", async () => {
    const a = await h.signUp("expiry@example.com");
    assert.equal((await h.api("GET", "/api/v1/workspaces")).status, 401);
    assert.equal((await h.api("GET", "/api/v1/workspaces", { token: a.token + "x" })).status, 401);
    const forged =
      Buffer.from(JSON.stringify({ sub: a.userId, iat: 0, exp: 9999999999 })).toString("base64url") +
      "." +
      a.token.split(".")[1];
    assert.equal((await h.api("GET", "/api/v1/workspaces", { token: forged })).status, 401);
    assert.equal((await h.api("GET", "/api/v1/health")).status, 200);
    h.advance(15 * 60 * 1000 + 1000);
    const expired = await h.api("GET", "/api/v1/workspaces", { token: a.token });
    assert.deepEqual([expired.status, expired.body], [401, { error: "Unauthorized" }]);
  });

  it("accepts a token's signature only in the spelling that it was issued in", async () => {
    const a = await h.signUp("spelling@example.com");
    // A signature with "-" or "_" in it also has a spelling in the other base64 alphabet.
    let token = a.token;
    while (!/[-_]/.test(token.split(".")[1]!)) {
      token = (await h.api("POST", "/api/v1/auth/login", { body: { email: a.email, password: "correct horse" } })).body
        .access_token;
    }
    const [body, sig] = token.split(".") as [string, string];
    const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const respellings: [string, string][] = [
      ["padded", `${sig}=`],
      ["standard alphabet", sig.replace(/-/g, "+").replace(/_/g, "/")],
      ["standard alphabet, padded", Buffer.from(sig, "base64url").toString("base64")],
      ["other unused trailing bits", sig.slice(0, -1) + alphabet[alphabet.indexOf(sig.at(-1)!) ^ 1]],
      ["a stray character the decoder skips", `${sig.slice(0, 10)}!${sig.slice(10)}`],
    ];
    assert.equal((await h.api("GET", "/api/v1/me", { token })).status, 200);
    for (const [name, respelled] of respellings) {
      assert.ok(Buffer.from(respelled, "base64url").equals(Buffer.from(sig, "base64url")), name);
      assert.equal((await h.api("GET", "/api/v1/me", { token: `${body}.${respelled}` })).status, 401, name);
    }
  });

  it("rotates refresh tokens and ends the family when a spent one comes back", async () => {
    const a = await h.signUp("rotate@example.com");
    const first = await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: a.refresh } });
    assert.equal(first.status, 200);
    assert.notEqual(first.body.refresh_token, a.refresh);
    assert.equal((await h.api("GET", "/api/v1/me", { token: first.body.access_token })).status, 200);

    const replay = await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: a.refresh } });
    assert.deepEqual([replay.status, replay.body], [401, { error: "Refresh token already used" }]);
    // The replay also ends the token handed out by the first rotation.
    const next = await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: first.body.refresh_token } });
    assert.equal(next.status, 401);
  });

  it("lets exactly one of several simultaneous refreshes with one token through", async () => {
    const a = await h.signUp("race@example.com");
    const replies = await Promise.all(
      Array.from({ length: 5 }, () => h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: a.refresh } })),
    );
    assert.equal(replies.filter((r) => r.status === 200).length, 1);
  });

  it("logout ends the sign-in's refresh token", async () => {
    const a = await h.signUp("logout@example.com");
    assert.equal((await h.api("POST", "/api/v1/auth/logout", { body: { refresh_token: a.refresh } })).status, 204);
    assert.equal((await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: a.refresh } })).status, 401);
  });

  it("resets a forgotten password through the outbox link, once", async () => {
    const a = await h.signUp("forgot@example.com");
    assert.equal(
      (await h.api("POST", "/api/v1/auth/forgot-password", { body: { email: "nobody@example.com" } })).status,
      204,
    );
    assert.equal((await h.api("POST", "/api/v1/auth/forgot-password", { body: { email: a.email } })).status, 204);
    const outbox = await h.api("GET", "/__test/outbox");
    const mail = outbox.body.filter((m: { to: string }) => m.to === a.email).pop();
    const token = decodeURIComponent(/token=([^\s]+)/.exec(mail.body)![1]!);
    const reset = await h.api("POST", "/api/v1/auth/reset-password", {
      body: { token, new_password: "a new password" },
    });
    assert.equal(reset.status, 204);
    assert.equal(
      (await h.api("POST", "/api/v1/auth/reset-password", { body: { token, new_password: "another one!" } })).status,
      400,
    );
    assert.equal(
      (await h.api("POST", "/api/v1/auth/login", { body: { email: a.email, password: "a new password" } })).status,
      200,
    );
    // Sessions from before the reset are over.
    assert.equal((await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: a.refresh } })).status, 401);
  });

  it("ends the other sign-ins when the password changes, and keeps the one that changed it", async () => {
    const here = await h.signUp("sessions@example.com");
    const login = () => h.api("POST", "/api/v1/auth/login", { body: { email: here.email, password: "correct horse" } });
    const elsewhere = (await login()).body;
    const refreshed = (
      await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: (await login()).body.refresh_token } })
    ).body;
    const changed = await h.api("PATCH", "/api/v1/me/password", {
      token: here.token,
      body: { current_password: "correct horse", new_password: "a better one" },
    });
    assert.equal(changed.status, 204);
    for (const other of [elsewhere.refresh_token, refreshed.refresh_token]) {
      assert.equal((await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: other } })).status, 401);
    }
    assert.equal((await h.api("POST", "/api/v1/auth/refresh", { body: { refresh_token: here.refresh } })).status, 200);
  });

  it("changes the password only with the current one, and deletes the account with DELETE and the password", async () => {
    const a = await h.signUp("change@example.com");
    const bad = await h.api("PATCH", "/api/v1/me/password", {
      token: a.token,
      body: { current_password: "nope", new_password: "brand new pass" },
    });
    assert.equal(bad.status, 400);
    const ok = await h.api("PATCH", "/api/v1/me/password", {
      token: a.token,
      body: { current_password: "correct horse", new_password: "brand new pass" },
    });
    assert.equal(ok.status, 204);
    assert.equal(
      (await h.api("DELETE", "/api/v1/me", { token: a.token, body: { password: "brand new pass", confirm: "" } }))
        .status,
      400,
    );
    assert.equal(
      (await h.api("DELETE", "/api/v1/me", { token: a.token, body: { password: "wrong", confirm: "DELETE" } })).status,
      403,
    );
    assert.equal(
      (await h.api("DELETE", "/api/v1/me", { token: a.token, body: { password: "brand new pass", confirm: "DELETE" } }))
        .status,
      204,
    );
    assert.equal((await h.api("GET", "/api/v1/me", { token: a.token })).status, 401);
  });

  it("signs in through the development OAuth page and refuses a foreign redirect", async () => {
    const config = await h.api("GET", "/api/v1/auth/oauth/config");
    assert.ok(config.body.google_client_id);
    const foreign = await fetch(
      `${h.base}/api/v1/auth/oauth/authorize?provider=google&redirect_uri=${encodeURIComponent("https://evil.example/auth/callback/google")}&state=s`,
    );
    assert.equal(foreign.status, 400);
    const redirectUri = "ombry://localhost/auth/callback/google";
    // Without a provider parameter the callback path names it, as a provider's own page would be called.
    const page = await fetch(
      `${h.base}/api/v1/auth/oauth/authorize?client_id=x&redirect_uri=${encodeURIComponent(redirectUri)}&state=s&response_type=code`,
    );
    assert.equal(page.status, 200);
    assert.match(await page.text(), /Stand-in for Google/);
    const form = new URLSearchParams({
      provider: "google",
      redirect_uri: redirectUri,
      state: "xyz",
      email: "oauth@example.com",
      name: "OAuth User",
      decision: "allow",
    });
    const res = await fetch(`${h.base}/api/v1/auth/oauth/authorize`, {
      method: "POST",
      body: form,
      redirect: "manual",
    });
    assert.equal(res.status, 302);
    const location = new URL(res.headers.get("location")!);
    assert.equal(location.searchParams.get("state"), "xyz");
    const code = location.searchParams.get("code")!;
    const mismatch = await h.api("POST", "/api/v1/auth/oauth/github", { body: { code } });
    assert.equal(mismatch.status, 401); // the code was for Google, and is spent now
    const res2 = await fetch(`${h.base}/api/v1/auth/oauth/authorize`, {
      method: "POST",
      body: form,
      redirect: "manual",
    });
    const code2 = new URL(res2.headers.get("location")!).searchParams.get("code")!;
    const signIn = await h.api("POST", "/api/v1/auth/oauth/google", {
      body: { code: code2, redirect_uri: redirectUri },
    });
    assert.equal(signIn.status, 200);
    assert.equal(signIn.body.user.email, "oauth@example.com");

    // An account with a password cannot be entered through the stand-in page.
    const takeover = new URLSearchParams({
      redirect_uri: redirectUri,
      state: "s",
      email: "first@example.com",
      decision: "allow",
    });
    const res3 = await fetch(`${h.base}/api/v1/auth/oauth/authorize`, {
      method: "POST",
      body: takeover,
      redirect: "manual",
    });
    const code3 = new URL(res3.headers.get("location")!).searchParams.get("code")!;
    assert.equal(
      (await h.api("POST", "/api/v1/auth/oauth/google", { body: { code: code3, redirect_uri: redirectUri } })).status,
      409,
    );
  });
});
