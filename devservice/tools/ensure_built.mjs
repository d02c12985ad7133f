// Runs the TypeScript build only when a source is newer than the build, so that `npm start`
// stays quick after `npm ci` (which builds once through the prepare script).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const output = path.join(root, "dist", "src", "main.js");

function newestSource(dir) {
  let newest = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) newest = Math.max(newest, newestSource(full));
    else if (entry.name.endsWith(".ts")) newest = Math.max(newest, fs.statSync(full).mtimeMs);
  }
  return newest;
}

// The formula engine, the row query rules and the date reader they import are the web
// application's own modules, built into dist/shared first.
const shared = [
  path.join(root, "..", "frontend", "src", "databases", "formula", "formula.ts"),
  path.join(root, "..", "frontend", "src", "databases", "query", "rowQueryRules.ts"),
  path.join(root, "..", "frontend", "src", "databases", "cells", "dateReading.ts"),
  path.join(root, "tsconfig.shared.json"),
];
const sources = Math.max(
  newestSource(path.join(root, "src")),
  fs.statSync(path.join(root, "tsconfig.json")).mtimeMs,
  ...shared.map((file) => fs.statSync(file).mtimeMs),
);
const built = fs.existsSync(output) ? fs.statSync(output).mtimeMs : 0;
if (built < sources) {
  const tsc = path.join(root, "node_modules", "typescript", "bin", "tsc");
  for (const config of ["tsconfig.shared.json", "tsconfig.json"]) {
    const result = spawnSync(process.execPath, [tsc, "-p", path.join(root, config)], { stdio: "inherit" });
    if (result.status !== 0) process.exit(result.status ?? 1);
  }
  // tsc leaves unchanged outputs alone; mark the build as current.
  const now = new Date();
  fs.utimesSync(output, now, now);
}
