// Test harness: a real service on 127.0.0.1 with its own temporary data directory and a movable clock.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { configFromEnv, type Config } from "../src/config.js";
import { buildService, type Service } from "../src/app.js";

export interface Harness {
  service: Service;
  base: string;
  port: number;
  dataDir: string;
  advance(ms: number): void;
  api(
    method: string,
    urlPath: string,
    opts?: { token?: string; body?: unknown; headers?: Record<string, string> },
  ): Promise<ApiReply>;
  signUp(email: string, name?: string): Promise<Account>;
  /** Invites the account into the owner's first workspace with the role, and accepts. */
  addMember(owner: Account, member: Account, role: "admin" | "member" | "guest"): Promise<void>;
  close(): Promise<void>;
}

export interface ApiReply {
  status: number;
  body: any;
  headers: Headers;
}

export interface Account {
  token: string;
  refresh: string;
  userId: string;
  workspaceId: string;
  email: string;
}

export async function startService(overrides: Partial<Config> = {}): Promise<Harness> {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "devservice-test-"));
  let clock = Date.parse("2026-03-02T10:00:00.000Z");
  const config: Config = {
    ...configFromEnv({}),
    port: 0,
    host: "127.0.0.1",
    dataDir,
    scryptCost: 1024,
    // Short, so that the test process is not held by time-outs of refused connections.
    collabTimeoutMs: 1000,
    testMode: true,
    now: () => new Date(clock),
    ...overrides,
  };
  const service = buildService(config);
  const { port } = await service.listen();
  const base = `http://127.0.0.1:${port}`;

  const api: Harness["api"] = async (method, urlPath, opts = {}) => {
    const headers: Record<string, string> = { ...(opts.headers ?? {}) };
    if (opts.token) headers.authorization = `Bearer ${opts.token}`;
    let body: string | undefined;
    if (opts.body !== undefined) {
      headers["content-type"] = "application/json";
      body = JSON.stringify(opts.body);
    }
    const res = await fetch(base + urlPath, { method, headers, body });
    const text = await res.text();
    let parsed: unknown = text;
    try {
      parsed = text ? JSON.parse(text) : null;
    } catch {
      /* keep the text */
    }
    return { status: res.status, body: parsed, headers: res.headers };
  };

  const signUp: Harness["signUp"] = async (email, name = email.split("@")[0]) => {
    const reg = await api("POST", "/api/v1/auth/register", {
      body: { email, password: "correct horse", name, accept_terms: true },
    });
    if (reg.status !== 201) throw new Error(`register failed: ${reg.status} ${JSON.stringify(reg.body)}`);
    const token = reg.body.access_token as string;
    const ws = await api("GET", "/api/v1/workspaces", { token });
    return { token, refresh: reg.body.refresh_token, userId: reg.body.user.id, workspaceId: ws.body[0].id, email };
  };

  const addMember: Harness["addMember"] = async (owner, member, role) => {
    await api("POST", `/api/v1/workspaces/${owner.workspaceId}/invitations`, {
      token: owner.token,
      body: { email: member.email, role },
    });
    const invitation = (await api("GET", "/api/v1/me/invitations", { token: member.token })).body.find(
      (i: { workspace_id: string }) => i.workspace_id === owner.workspaceId,
    );
    const accepted = await api("POST", `/api/v1/invitations/${invitation.token}/accept`, { token: member.token });
    if (accepted.status !== 204) throw new Error(`accept failed: ${accepted.status} ${JSON.stringify(accepted.body)}`);
  };

  return {
    service,
    base,
    port,
    dataDir,
    api,
    signUp,
    addMember,
    advance: (ms) => {
      clock += ms;
    },
    close: async () => {
      await service.close();
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
