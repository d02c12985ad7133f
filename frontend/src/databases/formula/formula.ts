// Formula properties: rewriting references between names and ids, validation before saving, and
// evaluation over a row. Pure and free of DOM or React: the development service imports it too.

export interface FormulaProperty {
  id: string;
  name: string;
  type: string;
  config?: Record<string, unknown> | null;
}

export interface FormulaRow {
  cells?: Record<string, unknown> | null;
}

export type FormulaResult = number | string | null;

export type FormulaValidation = { valid: true; referencedPropertyIds: string[] } | { valid: false; error: string };

// ---------------------------------------------------------------------------------------------
// Numbers

/** The shortest decimal text that reads back as the same double (1e+21, 1e-7, NaN, -Infinity). */
export function numberText(value: number): string {
  return String(value);
}

/**
 * The numeric reading of a text: white space around it ignored, the empty text is 0, decimals with
 * sign and exponent, signed Infinity and unsigned 0x/0o/0b integers. Null when it is not a number.
 */
export function readNumber(text: string): number | null {
  // Number() reads exactly this grammar; its only other answer, NaN, means "not a number" here.
  const value = Number(text);
  return Number.isNaN(value) ? null : value;
}

// ---------------------------------------------------------------------------------------------
// References

const REFERENCE = /\{([^}]+)\}/g;
const ID_SHAPE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

function formulaOf(property: FormulaProperty): string {
  const formula = property.config?.formula;
  return typeof formula === 'string' ? formula : '';
}

function isComputed(property: FormulaProperty): boolean {
  return property.type === 'formula' && formulaOf(property) !== '';
}

/** Names, trimmed and lower-cased, to the one property that carries each; shared names resolve to none. */
function nameTable(properties: readonly FormulaProperty[]): Map<string, string | null> {
  const table = new Map<string, string | null>();
  for (const p of properties) {
    const key = p.name.trim().toLowerCase();
    table.set(key, table.has(key) ? null : p.id);
  }
  return table;
}

function idSet(properties: readonly FormulaProperty[]): Set<string> {
  return new Set(properties.map((p) => p.id));
}

/** The id that a reference's trimmed inner text stands for, by id first, then by unique name. */
function resolveReference(inner: string, ids: ReadonlySet<string>, names: Map<string, string | null>): string | null {
  if (ID_SHAPE.test(inner) && ids.has(inner)) return inner;
  return names.get(inner.toLowerCase()) ?? null;
}

export function resolveFormulaNames(formula: string, properties: readonly FormulaProperty[]): string {
  const ids = idSet(properties);
  const names = nameTable(properties);
  return formula.replace(REFERENCE, (whole, inner: string) => {
    const id = resolveReference(inner.trim(), ids, names);
    return id === null ? whole : `{${id}}`;
  });
}

export function formulaIdsToNames(formula: string, properties: readonly FormulaProperty[]): string {
  const byId = new Map(properties.map((p) => [p.id, p.name]));
  return formula.replace(REFERENCE, (whole, inner: string) => {
    const name = byId.get(inner.trim());
    return name === undefined ? whole : `{${name}}`;
  });
}

function extractReferencedIds(formula: string, properties: readonly FormulaProperty[]): string[] {
  const ids = idSet(properties);
  const found = new Set<string>();
  for (const match of formula.matchAll(REFERENCE)) {
    const inner = match[1].trim();
    if (ids.has(inner)) found.add(inner);
  }
  return [...found];
}

// ---------------------------------------------------------------------------------------------
// Validation

/**
 * Whether a property whose formula references these ids would close a cycle of formula references:
 * "Formula cannot reference itself", "Circular reference detected", or null. A depth-first walk over
 * the stored formulas (ids only) of the properties given.
 */
function referenceCycleError(
  referenced: Iterable<string>,
  properties: readonly FormulaProperty[],
  ownId: string,
): string | null {
  const counted = [...referenced];
  if (counted.includes(ownId)) return 'Formula cannot reference itself';
  const byId = new Map(properties.map((p) => [p.id, p]));
  const stack = counted;
  const visited = new Set<string>();
  while (stack.length > 0) {
    const id = stack.pop()!;
    if (id === ownId) return 'Circular reference detected';
    if (visited.has(id)) continue;
    visited.add(id);
    const property = byId.get(id);
    if (property && isComputed(property)) stack.push(...extractReferencedIds(formulaOf(property), properties));
  }
  return null;
}

/** The cycle that a stored formula (references as ids) of property `ownId` would close, or null. */
export function formulaCycleError(
  formula: string,
  properties: readonly FormulaProperty[],
  ownId: string,
): string | null {
  return referenceCycleError(extractReferencedIds(formula, properties), properties, ownId);
}

export function validateFormula(
  formula: string | null | undefined,
  properties: readonly FormulaProperty[],
  ownId?: string | null,
): FormulaValidation {
  if (formula == null || formula.trim() === '') return { valid: false, error: 'Formula cannot be empty' };

  const ids = idSet(properties);
  const names = nameTable(properties);
  const counted = new Set<string>();
  for (const match of formula.matchAll(REFERENCE)) {
    const inner = match[1].trim();
    const id = resolveReference(inner, ids, names);
    if (id === null) return { valid: false, error: `Unknown column reference: "${inner}"` };
    counted.add(id);
  }

  if (ownId != null) {
    const cycle = referenceCycleError(counted, properties, ownId);
    if (cycle !== null) return { valid: false, error: cycle };
  }

  // Parentheses inside text literals and references count too.
  let depth = 0;
  for (const ch of formula) {
    if (ch === '(') depth++;
    else if (ch === ')' && --depth < 0) break;
  }
  if (depth !== 0) return { valid: false, error: 'Unbalanced parentheses' };

  return { valid: true, referencedPropertyIds: [...counted] };
}

// ---------------------------------------------------------------------------------------------
// Tokens

export type TokenKind =
  'PROPERTY_REF' | 'STRING' | 'NUMBER' | 'COMPARISON' | 'OPERATOR' | 'LPAREN' | 'RPAREN' | 'COMMA' | 'FUNCTION' | 'EOF';

export interface Token {
  kind: TokenKind;
  value: string | number;
}

const NUMBER_RUN = /[0-9.eE]+/y;
const NUMBER_PREFIX = /^(?:\d+(?:\.\d*)?|\.\d+)(?:[eE]\d+)?/;
const NAME_RUN = /[A-Za-z_][A-Za-z0-9_]*/y;
const SINGLE: Readonly<Record<string, TokenKind>> = {
  '+': 'OPERATOR',
  '-': 'OPERATOR',
  '*': 'OPERATOR',
  '/': 'OPERATOR',
  '%': 'OPERATOR',
  '^': 'OPERATOR',
  '(': 'LPAREN',
  ')': 'RPAREN',
  ',': 'COMMA',
  '>': 'COMPARISON',
  '<': 'COMPARISON',
};

export function tokenizeFormula(text: string): Token[] {
  const tokens: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (/\s/.test(ch)) {
      i++;
    } else if (ch === '{') {
      const close = text.indexOf('}', i + 1);
      if (close < 0) throw new Error('Unclosed property reference');
      tokens.push({ kind: 'PROPERTY_REF', value: text.slice(i + 1, close).trim() });
      i = close + 1;
    } else if (ch === '"') {
      let value = '';
      let j = i + 1;
      for (;;) {
        if (j >= text.length) throw new Error('Unclosed string literal');
        const c = text[j];
        if (c === '"') break;
        if (c === '\\') {
          if (j + 1 >= text.length) throw new Error('Unclosed string literal');
          value += text[j + 1];
          j += 2;
        } else {
          value += c;
          j++;
        }
      }
      tokens.push({ kind: 'STRING', value });
      i = j + 1;
    } else if ((ch >= '0' && ch <= '9') || ch === '.') {
      NUMBER_RUN.lastIndex = i;
      const run = NUMBER_RUN.exec(text)![0];
      const prefix = NUMBER_PREFIX.exec(run);
      if (!prefix) throw new Error(`Invalid number: ${run}`);
      tokens.push({ kind: 'NUMBER', value: Number(prefix[0]) });
      i += run.length;
    } else if ((ch === '>' || ch === '<' || ch === '=' || ch === '!') && text[i + 1] === '=') {
      tokens.push({ kind: 'COMPARISON', value: ch + '=' });
      i += 2;
    } else if (SINGLE[ch] !== undefined) {
      tokens.push({ kind: SINGLE[ch], value: ch });
      i++;
    } else if (/[A-Za-z_]/.test(ch)) {
      NAME_RUN.lastIndex = i;
      const run = NAME_RUN.exec(text)![0];
      tokens.push({ kind: 'FUNCTION', value: run.toUpperCase() });
      i += run.length;
    } else {
      throw new Error(`Unexpected character: ${ch}`);
    }
  }
  tokens.push({ kind: 'EOF', value: '' });
  return tokens;
}

// ---------------------------------------------------------------------------------------------
// Syntax tree

export type FormulaNode =
  | { kind: 'number'; value: number }
  | { kind: 'string'; value: string }
  | { kind: 'property'; id: string }
  | { kind: 'unary'; op: '-'; operand: FormulaNode }
  | { kind: 'binary'; op: string; left: FormulaNode; right: FormulaNode }
  | { kind: 'comparison'; op: string; left: FormulaNode; right: FormulaNode }
  | { kind: 'call'; name: string; args: FormulaNode[] };

const EOF_TOKEN: Token = { kind: 'EOF', value: '' };

/** Recursive descent, lowest precedence first; every binary level is left-associative. */
export class FormulaParser {
  pos = 0;

  constructor(readonly tokens: readonly Token[]) {}

  peek(): Token {
    return this.tokens[this.pos] ?? EOF_TOKEN;
  }

  advance(): Token {
    const token = this.peek();
    this.pos++;
    return token;
  }

  expect(kind: TokenKind): Token {
    const token = this.peek();
    if (token.kind !== kind) throw new Error(`Expected ${kind}, got ${token.kind} (${token.value})`);
    return this.advance();
  }

  parse(): FormulaNode {
    const node = this.parseExpression();
    const next = this.peek();
    if (next.kind !== 'EOF') throw new Error(`Unexpected token: ${next.value}`);
    return node;
  }

  parseExpression(): FormulaNode {
    return this.parseComparison();
  }

  parseComparison(): FormulaNode {
    let left = this.parseAddition();
    while (this.peek().kind === 'COMPARISON') {
      const op = this.advance().value as string;
      left = { kind: 'comparison', op, left, right: this.parseAddition() };
    }
    return left;
  }

  parseAddition(): FormulaNode {
    let left = this.parseMultiplication();
    while (this.isOperator('+', '-')) {
      const op = this.advance().value as string;
      left = { kind: 'binary', op, left, right: this.parseMultiplication() };
    }
    return left;
  }

  parseMultiplication(): FormulaNode {
    let left = this.parsePower();
    while (this.isOperator('*', '/', '%')) {
      const op = this.advance().value as string;
      left = { kind: 'binary', op, left, right: this.parsePower() };
    }
    return left;
  }

  parsePower(): FormulaNode {
    let left = this.parseUnary();
    while (this.isOperator('^')) {
      this.advance();
      left = { kind: 'binary', op: '^', left, right: this.parseUnary() };
    }
    return left;
  }

  parseUnary(): FormulaNode {
    if (this.isOperator('-')) {
      this.advance();
      return { kind: 'unary', op: '-', operand: this.parseUnary() };
    }
    return this.parsePrimary();
  }

  parsePrimary(): FormulaNode {
    const token = this.peek();
    switch (token.kind) {
      case 'NUMBER':
        this.advance();
        return { kind: 'number', value: token.value as number };
      case 'STRING':
        this.advance();
        return { kind: 'string', value: token.value as string };
      case 'PROPERTY_REF':
        this.advance();
        return { kind: 'property', id: token.value as string };
      case 'FUNCTION': {
        this.advance();
        this.expect('LPAREN');
        const args: FormulaNode[] = [];
        if (this.peek().kind !== 'RPAREN') {
          args.push(this.parseExpression());
          while (this.peek().kind === 'COMMA') {
            this.advance();
            args.push(this.parseExpression());
          }
        }
        this.expect('RPAREN');
        return { kind: 'call', name: token.value as string, args };
      }
      case 'LPAREN': {
        this.advance();
        const inner = this.parseExpression();
        this.expect('RPAREN');
        return inner;
      }
      default:
        throw new Error(`Unexpected token: ${token.kind} (${token.value})`);
    }
  }

  private isOperator(...ops: string[]): boolean {
    const token = this.peek();
    return token.kind === 'OPERATOR' && ops.includes(token.value as string);
  }
}

// ---------------------------------------------------------------------------------------------
// Evaluation

/** A value while evaluating; booleans come only from comparisons. */
type Value = number | string | boolean | null;

function textOf(value: Value): string {
  if (value === null) return '';
  if (typeof value === 'number') return numberText(value);
  return String(value);
}

function referenceValue(raw: unknown): Value {
  if (raw == null) return null;
  if (typeof raw === 'number') return raw;
  if (typeof raw === 'boolean') return raw ? 1 : 0;
  if (typeof raw === 'string') return readNumber(raw) ?? raw;
  return null;
}

function arithmetic(op: string, left: Value, right: Value): Value {
  if (op === '+' && (typeof left === 'string' || typeof right === 'string')) return textOf(left) + textOf(right);
  if (typeof left !== 'number' || typeof right !== 'number') return null;
  switch (op) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      return right === 0 ? null : left / right;
    case '%':
      return right === 0 ? null : left % right;
    case '^':
      return Math.pow(left, right);
    default:
      return null;
  }
}

function comparisonSide(value: Value): number | string {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  return readNumber(value as string) ?? (value as string);
}

function compare(op: string, left: Value, right: Value): boolean | null {
  if (left === null || right === null) return null;
  const a = comparisonSide(left);
  const b = comparisonSide(right);
  if (typeof a !== 'number' || typeof b !== 'number') {
    if (op === '==') return textOf(a) === textOf(b);
    if (op === '!=') return textOf(a) !== textOf(b);
    return null;
  }
  switch (op) {
    case '==':
      return a === b;
    case '!=':
      return a !== b;
    case '>':
      return a > b;
    case '<':
      return a < b;
    case '>=':
      return a >= b;
    case '<=':
      return a <= b;
    default:
      return null;
  }
}

const num = (value: Value | undefined): number | null => (typeof value === 'number' ? value : null);

function isTruthy(value: Value | undefined): boolean {
  return value != null && value !== 0 && value !== false && value !== '';
}

const FUNCTIONS: Readonly<Record<string, (args: Value[]) => Value>> = {
  ABS: ([x]) => (typeof x === 'number' ? Math.abs(x) : null),
  ROUND: ([x, places]) => {
    if (typeof x !== 'number') return null;
    const f = Math.pow(10, num(places) ?? 0);
    return Math.round(x * f) / f;
  },
  FLOOR: ([x]) => (typeof x === 'number' ? Math.floor(x) : null),
  CEIL: ([x]) => (typeof x === 'number' ? Math.ceil(x) : null),
  SQRT: ([x]) => (typeof x === 'number' && x >= 0 ? Math.sqrt(x) : null),
  POW: ([a, b]) => (typeof a === 'number' && typeof b === 'number' ? Math.pow(a, b) : null),
  MIN: (args) => extreme(args, Math.min),
  MAX: (args) => extreme(args, Math.max),
  IF: (args) => (args.length < 3 ? null : isTruthy(args[0]) ? args[1] : args[2]),
  CONCAT: (args) => args.map(textOf).join(''),
  LEN: ([s]) => (typeof s === 'string' ? s.length : null),
};

function extreme(args: Value[], pick: (...n: number[]) => number): Value {
  const numbers = args.filter((a): a is number => typeof a === 'number');
  return numbers.length === 0 ? null : pick(...numbers);
}

// A formula compiled against one property list: every node becomes a closure with its references
// already resolved, so a row costs no lookups by id and no parsing.

/** Per-row state: the row's cells and the memo of formula properties (each computed once per row). */
interface RowContext {
  cells: Record<string, unknown>;
  state: Uint8Array; // 0 not yet (a new array), 1 being evaluated, 2 done
  values: Value[];
}

type Compiled = (ctx: RowContext) => Value;

const BUSY = 1;
const DONE = 2;

interface Plan {
  /** What each property was when the plan was built, to notice a list changed in place. */
  seen: Array<{ property: FormulaProperty; id: string; formula: string | null }>;
  ids: Set<string>;
  formulaIndex: Map<string, number>;
  formulaIds: string[];
  compiled: Compiled[];
  /** Formulas evaluated on their own against this list (a chart's, say), by text. */
  adHoc: Map<string, Compiled>;
}

class UnknownFunction extends Error {
  constructor(name: string) {
    super(`Unknown function: ${name}`);
  }
}

const NULL_VALUE: Compiled = () => null;

function compileNode(node: FormulaNode, ref: (id: string) => Compiled): Compiled {
  switch (node.kind) {
    case 'number':
    case 'string': {
      const value = node.value;
      return () => value;
    }
    case 'property':
      return ref(node.id);
    case 'unary': {
      const operand = compileNode(node.operand, ref);
      return (ctx) => {
        const v = operand(ctx);
        return typeof v === 'number' ? -v : null;
      };
    }
    case 'binary': {
      const left = compileNode(node.left, ref);
      const right = compileNode(node.right, ref);
      const op = node.op;
      return (ctx) => arithmetic(op, left(ctx), right(ctx));
    }
    case 'comparison': {
      const left = compileNode(node.left, ref);
      const right = compileNode(node.right, ref);
      const op = node.op;
      return (ctx) => compare(op, left(ctx), right(ctx));
    }
    case 'call': {
      if (!Object.hasOwn(FUNCTIONS, node.name)) throw new UnknownFunction(node.name);
      const fn = FUNCTIONS[node.name];
      const args = node.args.map((arg) => compileNode(arg, ref));
      return (ctx) => {
        const values = new Array<Value>(args.length);
        for (let i = 0; i < args.length; i++) values[i] = args[i](ctx);
        return fn(values);
      };
    }
  }
}

// Parsed formulas by text, shared by every plan; formulas change rarely, so a plain bound suffices.
const parsed = new Map<string, FormulaNode | null>();
const PARSED_LIMIT = 1000;

function parseCached(text: string): FormulaNode | null {
  let node = parsed.get(text);
  if (node === undefined) {
    try {
      node = new FormulaParser(tokenizeFormula(text)).parse();
    } catch {
      node = null; // tokenising and parsing errors make the value null; they never reach the user
    }
    if (parsed.size >= PARSED_LIMIT) parsed.clear();
    parsed.set(text, node);
  }
  return node;
}

function computedFormula(p: FormulaProperty): string | null {
  return isComputed(p) ? formulaOf(p) : null;
}

function isUnchanged(this: Plan, p: FormulaProperty, i: number): boolean {
  const seen = this.seen[i];
  return seen.property === p && seen.id === p.id && seen.formula === computedFormula(p);
}

const plans = new WeakMap<readonly FormulaProperty[], Plan>();

function planFor(properties: readonly FormulaProperty[]): Plan {
  const known = plans.get(properties);
  if (known && known.seen.length === properties.length && properties.every(isUnchanged, known)) return known;
  const plan = buildPlan(properties);
  plans.set(properties, plan);
  return plan;
}

function buildPlan(properties: readonly FormulaProperty[]): Plan {
  const ids = new Set<string>();
  const formulaIndex = new Map<string, number>();
  const formulaIds: string[] = [];
  for (const p of properties) {
    if (ids.has(p.id)) continue; // the first property of an id answers for it
    ids.add(p.id);
    if (isComputed(p)) {
      formulaIndex.set(p.id, formulaIds.length);
      formulaIds.push(p.id);
    }
  }
  const compiled: Compiled[] = [];
  const seen = properties.map((property) => ({ property, id: property.id, formula: computedFormula(property) }));
  const plan: Plan = { seen, ids, formulaIndex, formulaIds, compiled, adHoc: new Map() };
  const byId = new Map<string, FormulaProperty>();
  for (const p of properties) if (!byId.has(p.id)) byId.set(p.id, p);
  for (const id of formulaIds) compiled.push(compileFormula(formulaOf(byId.get(id)!), plan));
  return plan;
}

function compileFormula(text: string, plan: Plan): Compiled {
  const tree = parseCached(text);
  if (tree === null) return NULL_VALUE;
  const ref = (id: string): Compiled => {
    if (!plan.ids.has(id)) return NULL_VALUE;
    const index = plan.formulaIndex.get(id);
    if (index !== undefined) return (ctx) => referenceValue(formulaValue(plan, index, ctx));
    return (ctx) => referenceValue(ctx.cells[id]);
  };
  try {
    return compileNode(tree, ref);
  } catch {
    // Every node evaluates all its children, so an unknown function anywhere makes the value null;
    // so does a formula nested too deeply to compile.
    return NULL_VALUE;
  }
}

/**
 * A formula property's value in the row, computed once. A reference back to a property still being
 * evaluated (a cycle in stored data) is cut to null, and what was computed around the cut is kept
 * like any other value: a row costs one evaluation per formula property, cycles or not, and the
 * members of a cycle take the values seen from the first of them in property order.
 */
function formulaValue(plan: Plan, index: number, ctx: RowContext): Value {
  const state = ctx.state[index];
  if (state === DONE) return ctx.values[index];
  if (state === BUSY) return null;
  ctx.state[index] = BUSY;
  let value: Value;
  try {
    value = plan.compiled[index](ctx);
  } catch {
    value = null; // a stack overflow on a pathological formula, say
  }
  if (typeof value === 'boolean') value = value ? 1 : 0;
  ctx.state[index] = DONE;
  ctx.values[index] = value;
  return value;
}

function contextFor(plan: Plan, row: FormulaRow): RowContext {
  const n = plan.formulaIds.length;
  return { cells: row.cells ?? {}, state: new Uint8Array(n), values: new Array<Value>(n) };
}

function finish(value: Value): FormulaResult {
  return typeof value === 'boolean' ? (value ? 1 : 0) : value;
}

export function evaluateFormula(
  formula: string,
  properties: readonly FormulaProperty[],
  row: FormulaRow,
): FormulaResult {
  try {
    const plan = planFor(properties);
    let compiled = plan.adHoc.get(formula);
    if (compiled === undefined) {
      compiled = compileFormula(formula, plan);
      if (plan.adHoc.size < PARSED_LIMIT) plan.adHoc.set(formula, compiled);
    }
    return finish(compiled(contextFor(plan, row)));
  } catch {
    return null; // a stack overflow on a pathological formula, say
  }
}

export function computeFormulaCells(properties: readonly FormulaProperty[], row: FormulaRow): Record<string, unknown> {
  const cells: Record<string, unknown> = { ...(row.cells ?? {}) };
  const plan = planFor(properties);
  if (plan.formulaIds.length === 0) return cells;
  const ctx = contextFor(plan, row);
  for (let i = 0; i < plan.formulaIds.length; i++) {
    let value: Value;
    try {
      value = formulaValue(plan, i, ctx);
    } catch {
      value = null;
    }
    cells[plan.formulaIds[i]] = finish(value);
  }
  return cells;
}
