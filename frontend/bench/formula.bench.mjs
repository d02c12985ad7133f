// Formula cells benchmark: computeFormulaCells over 10,000 rows of 20 properties, 5 of them chained
// formulas, against a hand-written function that computes the same values. Prints one line per
// case with the ratio to the hand-written floor (target at most 3x). Run: node bench/formula.bench.mjs
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { transformWithOxc } from 'vite';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const source = path.join(root, 'src/databases/formula/formula.ts');
// The module has no imports: stripping its types gives the code that the bundle runs.
const { code } = await transformWithOxc(readFileSync(source, 'utf8'), source, { lang: 'ts' });
const dir = mkdtempSync(path.join(os.tmpdir(), 'formula-bench-'));
writeFileSync(path.join(dir, 'formula.mjs'), code);
const { computeFormulaCells } = await import(pathToFileURL(path.join(dir, 'formula.mjs')).href);
rmSync(dir, { recursive: true, force: true });

const ROWS = 10_000;
const TARGET = 3;
const id = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const [N1, N2, N3, N4, T1, T2, C1] = [1, 2, 3, 4, 5, 6, 7].map(id);
const [F1, F2, F3, F4, F5] = [21, 22, 23, 24, 25].map(id);
const plain = [
  { id: N1, type: 'number' },
  { id: N2, type: 'number' },
  { id: N3, type: 'number' },
  { id: N4, type: 'number' },
  { id: T1, type: 'text' },
  { id: T2, type: 'text' },
  { id: C1, type: 'checkbox' },
  ...[8, 9, 10, 11, 12, 13, 14, 15].map((n) => ({ id: id(n), type: n % 2 ? 'text' : 'number' })),
];
const formulas = [
  { id: F1, formula: `{${N1}} * {${N2}}` },
  { id: F2, formula: `{${F1}} + {${N3}} - {${T1}}` },
  { id: F3, formula: `ROUND({${F2}} / {${N4}}, 2)` },
  { id: F4, formula: `IF({${F3}} > 100, {${F3}} * 2, {${C1}})` },
  { id: F5, formula: `CONCAT({${T2}}, ": ", {${F4}})` },
];
const makeProperties = () => [
  ...plain.map((p, i) => ({ id: p.id, name: `P${i}`, type: p.type, config: {} })),
  ...formulas.map((f, i) => ({ id: f.id, name: `F${i}`, type: 'formula', config: { formula: f.formula } })),
];

// Deterministic data: numbers, numeric texts in T1, some absent cells.
let seed = 42;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const rows = Array.from({ length: ROWS }, (_, r) => {
  const cells = {};
  for (const p of plain) {
    if (random() < 0.03) continue;
    if (p.id === T1) cells[p.id] = String(Math.floor(random() * 50));
    else if (p.id === C1) cells[p.id] = random() < 0.5;
    else if (p.type === 'text') cells[p.id] = `row ${r}`;
    else cells[p.id] = Math.floor(random() * 100) + 1;
  }
  return { id: `r${r}`, cells };
});

// What a developer would write for these five formulas over this data.
const cellNumber = (v) => {
  if (v == null) return null;
  if (typeof v === 'number') return v;
  if (typeof v === 'boolean') return v ? 1 : 0;
  if (typeof v === 'string') {
    const n = Number(v);
    return Number.isNaN(n) ? v : n;
  }
  return null;
};
const bothNumbers = (a, b) => typeof a === 'number' && typeof b === 'number';
function handWritten(row) {
  const c = row.cells;
  const out = { ...c };
  const n1 = cellNumber(c[N1]),
    n2 = cellNumber(c[N2]),
    n3 = cellNumber(c[N3]),
    n4 = cellNumber(c[N4]),
    t1 = cellNumber(c[T1]);
  const f1 = bothNumbers(n1, n2) ? n1 * n2 : null;
  const sum = bothNumbers(f1, n3) ? f1 + n3 : null;
  const f2 = bothNumbers(sum, t1) ? sum - t1 : null;
  const q = bothNumbers(f2, n4) && n4 !== 0 ? f2 / n4 : null;
  const f3 = typeof q === 'number' ? Math.round(q * 100) / 100 : null;
  const f4 = f3 === null ? cellNumber(c[C1]) : f3 > 100 ? f3 * 2 : cellNumber(c[C1]);
  const t2 = c[T2];
  const f5 = `${t2 == null ? '' : t2}: ${f4 == null ? '' : String(f4)}`;
  out[F1] = f1;
  out[F2] = f2;
  out[F3] = f3;
  out[F4] = f4;
  out[F5] = f5;
  return out;
}

const properties = makeProperties();
for (const row of rows) {
  const a = JSON.stringify(computeFormulaCells(properties, row));
  const b = JSON.stringify(handWritten(row));
  if (a !== b) throw new Error(`engine and hand-written differ on ${row.id}: ${a} vs ${b}`);
}

// One view evaluation: every row once. "same list" is a re-render; "new list" a changed schema.
const cases = {
  'same property list': () => {
    let n = 0;
    for (const row of rows) n += Object.keys(computeFormulaCells(properties, row)).length;
    return n;
  },
  'new property list per view': () => {
    const fresh = makeProperties();
    let n = 0;
    for (const row of rows) n += Object.keys(computeFormulaCells(fresh, row)).length;
    return n;
  },
};
const floor = () => {
  let n = 0;
  for (const row of rows) n += Object.keys(handWritten(row)).length;
  return n;
};

const time = (fn) => {
  const start = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - start) / 1e6;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const REPEATS = 31;
let failed = false;
for (const [name, run] of Object.entries(cases)) {
  for (let i = 0; i < 10; i++) {
    run();
    floor();
  }
  const engine = [];
  const hand = [];
  for (let i = 0; i < REPEATS; i++) {
    engine.push(time(run));
    hand.push(time(floor));
  }
  const e = median(engine);
  const h = median(hand);
  const ratio = e / h;
  failed ||= ratio > TARGET;
  const perSecond = (ms) => Math.round(ROWS / (ms / 1000)).toLocaleString('en-US');
  console.log(
    `formula cells, ${name.padEnd(26)} ${ratio.toFixed(2)}x  target ${TARGET.toFixed(1)}x  ${ratio > TARGET ? 'FAIL' : 'pass'}` +
      `   (${e.toFixed(2)} vs ${h.toFixed(2)} ms per ${ROWS.toLocaleString('en-US')} rows; ${perSecond(e)} vs ${perSecond(h)} rows/s)`,
  );
}
process.exit(failed ? 1 : 0);
