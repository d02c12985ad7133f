// Throughput of the two heavy listings: 10,000 pages of a workspace, and 10,000 rows with a
// filter and a sort. Starts the service as a child process on a temporary data directory.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { openDatabase } from "../src/db/database.js";
import { insertPage } from "../src/db/pages.js";
import { insertDatabase, insertProperty, insertRow } from "../src/db/databases.js";

interface AutocannonResult {
  requests: { average: number; total: number };
  latency: { p50: number; p99: number };
  non2xx: number;
  errors: number;
}
type Autocannon = (opts: Record<string, unknown>, cb: (err: Error | null, res: AutocannonResult) => void) => void;
const autocannon = createRequire(import.meta.url)("autocannon") as Autocannon;

const COUNT = 10_000;
const PORT = Number(process.env.BENCH_PORT || 18181);
const DURATION = Number(process.env.BENCH_SECONDS || 10);
const base = `http://127.0.0.1:${PORT}`;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

async function waitForHealth(): Promise<void> {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${base}/api/v1/health`)).ok) return;
    } catch {
      /* not up yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("service did not start");
}

function run(title: string, url: string, token: string): Promise<AutocannonResult> {
  return new Promise((resolve, reject) =>
    autocannon(
      { url, connections: 10, duration: DURATION, headers: { authorization: `Bearer ${token}` } },
      (err, res) => {
        if (err) return reject(err);
        console.log(
          `${title}: ${res.requests.average.toFixed(1)} req/s (p50 ${res.latency.p50} ms, p99 ${res.latency.p99} ms, ${res.requests.total} requests, non-2xx ${res.non2xx}, errors ${res.errors})`,
        );
        resolve(res);
      },
    ),
  );
}

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "devservice-bench-"));
const child = spawn(process.execPath, [path.join(root, "dist/src/main.js")], {
  env: { ...process.env, PORT: String(PORT), HOST: "127.0.0.1", DATA_DIR: dataDir, OMBRY_DEV_TEST: "" },
  stdio: ["ignore", "inherit", "inherit"],
});
try {
  await waitForHealth();
  const reg = (await (
    await fetch(`${base}/api/v1/auth/register`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({
        email: "bench@example.com",
        password: "bench password",
        name: "Bench",
        accept_terms: true,
      }),
    })
  ).json()) as { access_token: string; user: { id: string } };
  const token = reg.access_token;
  const workspaces = (await (
    await fetch(`${base}/api/v1/workspaces`, { headers: { authorization: `Bearer ${token}` } })
  ).json()) as { id: string }[];
  const workspaceId = workspaces[0]!.id;

  // Seeded straight into the database file (WAL lets the service keep running meanwhile).
  const db = openDatabase(dataDir);
  const now = new Date().toISOString();
  let databaseId = "";
  let numberId = "";
  let textId = "";
  db.transaction(() => {
    for (let i = 0; i < COUNT; i++) {
      insertPage(
        db,
        {
          workspaceId,
          parentId: null,
          title: `Page ${i}`,
          icon: null,
          content: { type: "doc", content: [] },
          pageType: "document",
          position: i,
          createdBy: reg.user.id,
        },
        now,
      );
    }
    const page = insertPage(
      db,
      {
        workspaceId,
        parentId: null,
        title: "Rows",
        icon: null,
        content: undefined,
        pageType: "database",
        createdBy: reg.user.id,
      },
      now,
    );
    const database = insertDatabase(db, { workspaceId, pageId: page.id, title: "Rows", createdBy: reg.user.id }, now);
    databaseId = database.id;
    textId = insertProperty(db, { databaseId, name: "Name", type: "text", config: {} }, now).id;
    numberId = insertProperty(db, { databaseId, name: "Amount", type: "number", config: {} }, now).id;
    for (let i = 0; i < COUNT; i++) {
      insertRow(
        db,
        {
          databaseId,
          cells: { [textId]: `Row ${i}`, [numberId]: (i * 7919) % 1000 },
          createdBy: reg.user.id,
          position: i,
        },
        now,
      );
    }
  })();
  db.close();

  const filters = encodeURIComponent(JSON.stringify([{ property_id: textId, operator: "contains", value: "1" }]));
  const sorts = encodeURIComponent(JSON.stringify([{ property_id: numberId, direction: "desc" }]));
  const rowsUrl = `${base}/api/v1/databases/${databaseId}/rows?filters=${filters}&sorts=${sorts}`;
  const sample = (await (await fetch(rowsUrl, { headers: { authorization: `Bearer ${token}` } })).json()) as unknown[];
  console.log(`seeded ${COUNT} pages and ${COUNT} rows; the filtered row listing returns ${sample.length} rows`);

  await run(`GET pages (${COUNT + 1} pages)`, `${base}/api/v1/workspaces/${workspaceId}/pages`, token);
  await run(`GET rows (${COUNT} rows, text filter + number sort)`, rowsUrl, token);
} finally {
  child.kill("SIGTERM");
  await new Promise((r) => child.once("exit", r));
  fs.rmSync(dataDir, { recursive: true, force: true });
}
