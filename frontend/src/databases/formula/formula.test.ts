import { describe, expect, it } from 'vitest';
import {
  computeFormulaCells,
  evaluateFormula,
  formulaIdsToNames,
  numberText,
  readNumber,
  resolveFormulaNames,
  tokenizeFormula,
  validateFormula,
  type FormulaProperty,
} from './formula';

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const PRICE = id(1);
const QTY = id(2);
const TEXT = id(3);
const DONE = id(4);
const WHEN = id(5);
const TAGS = id(6);
const EMPTY = id(7);
const NOTHING = id(8);

const prop = (pid: string, name: string, type = 'number', formula?: string): FormulaProperty => ({
  id: pid,
  name,
  type,
  config: formula === undefined ? {} : { formula },
});

const PROPS: FormulaProperty[] = [
  prop(PRICE, 'Price'),
  prop(QTY, 'Qty'),
  prop(TEXT, 'Notes', 'text'),
  prop(DONE, 'Done', 'checkbox'),
  prop(WHEN, 'When', 'date'),
  prop(TAGS, 'Tags', 'multi_select'),
  prop(EMPTY, 'Blank', 'text'),
  prop(NOTHING, 'Missing', 'text'),
];

// Written with names for reading; stored formulas hold ids, so resolve first as the editor does.
const evalWith = (formula: string, cells: Record<string, unknown> = {}) =>
  evaluateFormula(resolveFormulaNames(formula, PROPS), PROPS, { cells });

describe('number text form and numeric reading', () => {
  it.each<[number, string]>([
    [2, '2'],
    [2.5, '2.5'],
    [0.1 + 0.2, '0.30000000000000004'],
    [1e21, '1e+21'],
    [123456789012345680000, '123456789012345680000'],
    [1e-7, '1e-7'],
    [0.000001, '0.000001'],
    [NaN, 'NaN'],
    [Infinity, 'Infinity'],
    [-Infinity, '-Infinity'],
    [-0, '0'],
  ])('%s is written %s', (n, text) => {
    expect(numberText(n)).toBe(text);
  });

  it.each<[string, number | null]>([
    ['', 0],
    ['   ', 0],
    [' 12 ', 12],
    ['1.', 1],
    ['.5', 0.5],
    ['-2.5E-3', -0.0025],
    ['+7', 7],
    ['-Infinity', -Infinity],
    ['0x1F', 31],
    ['0o17', 15],
    ['0b101', 5],
    ['-0x1F', null],
    ['12,5', null],
    ['1.2.3', null],
    ['NaN', null],
    ['abc', null],
    ['infinity', null],
  ])('%j reads as %s', (text, n) => {
    expect(readNumber(text)).toBe(n);
  });
});

describe('references', () => {
  it('resolves names case- and space-insensitively and ids only when they exist', () => {
    expect(resolveFormulaNames('{Price} * {qty }', PROPS)).toBe(`{${PRICE}} * {${QTY}}`);
    expect(resolveFormulaNames(`{ ${PRICE} } + {${id(99)}}`, PROPS)).toBe(`{${PRICE}} + {${id(99)}}`);
    expect(resolveFormulaNames('CONCAT("{Price}", { nope })', PROPS)).toBe(`CONCAT("{${PRICE}}", { nope })`);
  });

  it('leaves a name that two properties carry unresolved', () => {
    const twins = [prop(PRICE, 'Price'), prop(QTY, ' price ')];
    expect(resolveFormulaNames('{Price} + 1', twins)).toBe('{Price} + 1');
    expect(validateFormula('{Price} + 1', twins)).toEqual({ valid: false, error: 'Unknown column reference: "Price"' });
  });

  it('writes ids back as the names are stored and leaves the rest', () => {
    const props = [prop(PRICE, ' Unit Price'), prop(QTY, 'Qty')];
    expect(formulaIdsToNames(`{${PRICE}}*{ ${QTY} }+{Other}+{${id(99)}}`, props)).toBe(
      `{ Unit Price}*{Qty}+{Other}+{${id(99)}}`,
    );
  });
});

describe('validation', () => {
  const A = id(11);
  const B = id(12);
  const C = id(13);
  const chain = [
    prop(A, 'A', 'formula', `{${B}} + 1`),
    prop(B, 'B', 'formula', `{${C}} * 2`),
    prop(C, 'C', 'formula', `{${A}}`),
    prop(PRICE, 'Price'),
  ];

  it.each<[string, string | null | undefined, FormulaProperty[], string | undefined, string]>([
    ['absent', undefined, PROPS, undefined, 'Formula cannot be empty'],
    ['blank', '  \n ', PROPS, undefined, 'Formula cannot be empty'],
    ['unknown name', '{Price} + {Cost}', PROPS, undefined, 'Unknown column reference: "Cost"'],
    ['unknown id', `{ ${id(99)} }`, PROPS, undefined, `Unknown column reference: "${id(99)}"`],
    ['unknown before unbalanced', '({Cost}', PROPS, undefined, 'Unknown column reference: "Cost"'],
    ['itself, by name', '{A} + 1', chain, A, 'Formula cannot reference itself'],
    ['itself before a cycle', `{B} + {${A}}`, chain, A, 'Formula cannot reference itself'],
    ['a cycle through others', '{B}', chain, A, 'Circular reference detected'],
    ['cycle before unbalanced', '({B}', chain, A, 'Circular reference detected'],
    ['open without close', '(1 + 2', PROPS, undefined, 'Unbalanced parentheses'],
    ['close without open', '1 + 2)', PROPS, undefined, 'Unbalanced parentheses'],
    ['close before open', ')1 + 2(', PROPS, undefined, 'Unbalanced parentheses'],
    ['a parenthesis inside a literal', 'CONCAT("(")', PROPS, undefined, 'Unbalanced parentheses'],
  ])('refuses %s', (_n, formula, props, ownId, error) => {
    expect(validateFormula(formula, props, ownId)).toEqual({ valid: false, error });
  });

  it('accepts what only the evaluation can refuse and lists references once, in order', () => {
    expect(validateFormula(`{qty} * {Price} + {${QTY}} + NOPE(1) + 1.2.3 + 2e`, PROPS)).toEqual({
      valid: true,
      referencedPropertyIds: [QTY, PRICE],
    });
    // Without its own id a formula may name a formula that is part of a cycle.
    expect(validateFormula('{B}', chain)).toEqual({ valid: true, referencedPropertyIds: [B] });
    expect(validateFormula('{Price}', chain, A)).toEqual({ valid: true, referencedPropertyIds: [PRICE] });
  });
});

describe('tokenizer', () => {
  const kinds = (text: string) => tokenizeFormula(text).map((t) => `${t.kind}:${t.value}`);

  it.each<[string, string[]]>([
    ['{ Price }*2', ['PROPERTY_REF:Price', 'OPERATOR:*', 'NUMBER:2', 'EOF:']],
    ['1.5e3', ['NUMBER:1500', 'EOF:']],
    ['1.2.3', ['NUMBER:1.2', 'EOF:']],
    ['2e', ['NUMBER:2', 'EOF:']],
    ['.5E2', ['NUMBER:50', 'EOF:']],
    ['1e-5', ['NUMBER:1', 'OPERATOR:-', 'NUMBER:5', 'EOF:']],
    [
      'a>=b<=c==d!=e>f<g',
      [
        'FUNCTION:A',
        'COMPARISON:>=',
        'FUNCTION:B',
        'COMPARISON:<=',
        'FUNCTION:C',
        'COMPARISON:==',
        'FUNCTION:D',
        'COMPARISON:!=',
        'FUNCTION:E',
        'COMPARISON:>',
        'FUNCTION:F',
        'COMPARISON:<',
        'FUNCTION:G',
        'EOF:',
      ],
    ],
    ['round_2(x,1)', ['FUNCTION:ROUND_2', 'LPAREN:(', 'FUNCTION:X', 'COMMA:,', 'NUMBER:1', 'RPAREN:)', 'EOF:']],
    ['"a\\"b\\\\c\\n"', ['STRING:a"b\\cn', 'EOF:']],
    ['+-*/%^', ['OPERATOR:+', 'OPERATOR:-', 'OPERATOR:*', 'OPERATOR:/', 'OPERATOR:%', 'OPERATOR:^', 'EOF:']],
    ['', ['EOF:']],
  ])('%s', (text, tokens) => {
    expect(kinds(text)).toEqual(tokens);
  });

  it.each<[string, string]>([
    ['{Price', 'Unclosed property reference'],
    ['"abc', 'Unclosed string literal'],
    ['"abc\\', 'Unclosed string literal'],
    ['1 + .', 'Invalid number: .'],
    ['.e5', 'Invalid number: .e5'],
    ['1 = 1', 'Unexpected character: ='],
    ['!1', 'Unexpected character: !'],
    ['1 & 2', 'Unexpected character: &'],
  ])('refuses %s', (text, error) => {
    expect(() => tokenizeFormula(text)).toThrow(error);
  });
});

describe('evaluation', () => {
  it.each<[string, string, Record<string, unknown>, number | string | null]>([
    ['power is left-associative', '2^3^2', {}, 64],
    ['unary minus binds tighter than power', '-2^2', {}, 4],
    ['negative exponent', '2^-1', {}, 0.5],
    ['precedence of * over +', '1 + 2 * 3', {}, 7],
    ['parentheses', '(1 + 2) * 3', {}, 9],
    ['remainder follows the left sign', '7 % -2', {}, 1],
    ['remainder of a negative', '-7 % 2', {}, -1],
    ['division by zero', '5 / 0', {}, null],
    ['remainder by zero', '5 % 0', {}, null],
    ['an exponent sign is an operator', '1e-5', {}, -4],
    ['odd root of a negative is NaN', '-8 ^ (1/3)', {}, NaN],
    ['infinity passes on', '10 ^ 400', {}, Infinity],
    ['text literal plus number', '"a" + 1', {}, 'a1'],
    ['number plus text literal', '1 + "2"', {}, '12'],
    ['text cell holding 2 plus 1', '{Notes} + 1', { [TEXT]: '2' }, 3],
    ['empty text cell plus 1', '{Blank} + 1', { [EMPTY]: '' }, 1],
    ['absent cell plus 1', '{Missing} + 1', {}, null],
    ['null plus text', '{Missing} + "x"', { [NOTHING]: null }, 'x'],
    ['text cell that is no number', '{Notes} + 1', { [TEXT]: 'hi' }, 'hi1'],
    ['text minus number', '"3" - 1', {}, null],
    ['checkbox ticked', '{Done} + 1', { [DONE]: true }, 2],
    ['checkbox unticked', '{Done} * 5', { [DONE]: false }, 0],
    ['date cell', '{When} + 1', { [WHEN]: { start: '2024-03-05' } }, null],
    ['multi-select cell', 'CONCAT({Tags})', { [TAGS]: ['a'] }, ''],
    ['unknown id', `{${id(99)}} + 1`, {}, null],
    ['unresolved name', '{Cost} + 1', { [PRICE]: 1 }, null],
    ['negating text', '-"a"', {}, null],
    ['negating a comparison', '-(1 < 2)', {}, null],
    ['comparison plus 1', '(1 < 2) + 1', {}, null],
    ['comparison alone', '1 < 2', {}, 1],
    ['false comparison', '2 < 1', {}, 0],
    ['equal text literals', '"abc" == "abc"', {}, 1],
    ['text ordering', '"abc" < "abd"', {}, null],
    ['text and number compared as text', '"10" == 10', {}, 1],
    ['text forms are case-sensitive', '"a" != "A"', {}, 1],
    ['comparing with null', '{Missing} == 0', {}, null],
    ['comparison of booleans', '(1 < 2) == 1', {}, 1],
    ['numeric text compared numerically', '" 2 " < 10', {}, 1],
    ['comparisons chain left to right', '3 > 2 > 1', {}, 0],
    ['ROUND half up', 'ROUND(2.5)', {}, 3],
    ['ROUND negative half towards +inf', 'ROUND(-2.5)', {}, -2],
    ['ROUND places', 'ROUND(3.14159, 2)', {}, 3.14],
    ['ROUND negative places', 'ROUND(1234, -2)', {}, 1200],
    ['ROUND text places count as 0', 'ROUND(2.7, "1")', {}, 3],
    ['ROUND of text', 'ROUND("2.5")', {}, null],
    ['lower-case names', 'round(2.5)', {}, 3],
    ['ABS', 'ABS(-3)', {}, 3],
    ['FLOOR and CEIL', 'FLOOR(-1.5) * 10 + CEIL(1.2)', {}, -18],
    ['SQRT', 'SQRT(9)', {}, 3],
    ['SQRT of a negative', 'SQRT(-1)', {}, null],
    ['POW', 'POW(2, 10)', {}, 1024],
    ['POW missing argument', 'POW(2)', {}, null],
    ['MIN of nothing', 'MIN()', {}, null],
    ['MIN ignores text', 'MIN("a", 3)', {}, 3],
    ['MAX', 'MAX(1, 5, 3)', {}, 5],
    ['CONCAT with a null cell', 'CONCAT(1.5, {Missing})', {}, '1.5'],
    ['CONCAT of a comparison', 'CONCAT(1 < 2, "!")', {}, 'true!'],
    ['LEN of a literal', 'LEN("123")', {}, 3],
    ['LEN of a numeric text cell', 'LEN({Notes})', { [TEXT]: '123' }, null],
    ['LEN counts UTF-16 units', 'LEN("é😀")', {}, 3],
    ['IF literal "0" is true', 'IF("0", "yes", "no")', {}, 'yes'],
    ['IF text cell 0 is false', 'IF({Notes}, "yes", "no")', { [TEXT]: '0' }, 'no'],
    ['IF empty text is false', 'IF("", 1, 2)', {}, 2],
    ['IF of a null sum is false', 'IF(0/0 + 1, 1, 2)', {}, 2],
    ['IF NaN number is true', 'IF(-8^(1/3), 1, 2)', {}, 1],
    ['IF null is false', 'IF({Missing}, 1, 2)', {}, 2],
    ['IF with two arguments', 'IF(1, 2)', {}, null],
    ['unknown function', 'NOPE(1)', {}, null],
    ['unknown function in the branch not taken', 'IF(1, 2, NOPE())', {}, null],
    ['function name at the end', 'ROUND', {}, null],
    ['trailing token', '1 2', {}, null],
    ['stray token', '*2', {}, null],
    ['lone number prefix error', '.', {}, null],
    ['empty', '', {}, null],
  ])('%s: %s', (_n, formula, cells, expected) => {
    expect(evalWith(formula, cells)).toBe(expected);
  });

  it('reads references by id only', () => {
    expect(evaluateFormula('{Price} + 1', PROPS, { cells: { [PRICE]: 1 } })).toBeNull();
    expect(evaluateFormula(`{ ${PRICE} } + 1`, PROPS, { cells: { [PRICE]: 1 } })).toBe(2);
  });

  it('reads cells by id through formulas of other properties', () => {
    const TOTAL = id(20);
    const TAXED = id(21);
    const props = [
      ...PROPS,
      prop(TOTAL, 'Total', 'formula', `{${PRICE}} * {${QTY}}`),
      prop(TAXED, 'Taxed', 'formula', `{${TOTAL}} * 1.5 > 10`),
    ];
    const row = { cells: { [PRICE]: 3, [QTY]: '4', [TOTAL]: 'stale' } };
    expect(evaluateFormula(`{${TAXED}} + {${TOTAL}}`, props, row)).toBe(13);
    expect(computeFormulaCells(props, row)).toEqual({ [PRICE]: 3, [QTY]: '4', [TOTAL]: 12, [TAXED]: 1 });
    expect(row.cells[TOTAL]).toBe('stale');
  });

  it('keeps stored values of formulas without text and starts from no cells', () => {
    const F = id(30);
    const G = id(31);
    const props = [prop(F, 'F', 'formula', ''), prop(G, 'G', 'formula', '1 + 1')];
    expect(computeFormulaCells(props, { cells: { [F]: 'kept' } })).toEqual({ [F]: 'kept', [G]: 2 });
    expect(computeFormulaCells(props, {})).toEqual({ [G]: 2 });
    expect(computeFormulaCells([prop(PRICE, 'Price')], { cells: null })).toEqual({});
  });

  it('cuts a stored cycle to null instead of recursing', () => {
    const A = id(40);
    const B = id(41);
    const props = [prop(A, 'A', 'formula', `{${B}} + 1`), prop(B, 'B', 'formula', `CONCAT("b", {${A}})`)];
    const cells = computeFormulaCells(props, { cells: {} });
    expect(cells[A]).toBe('b1');
    expect(cells[B]).toBe('b');
    expect(evaluateFormula(`{${A}}`, props, { cells: {} })).toBe('b1');
  });

  it('computes a diamond of references once per formula and row', () => {
    // Each level references the previous one twice: without memoising, 2^40 evaluations.
    const props: FormulaProperty[] = [prop(id(100), 'L0')];
    for (let level = 1; level <= 40; level++) {
      props.push(prop(id(100 + level), `L${level}`, 'formula', `{${id(99 + level)}} + {${id(99 + level)}}`));
    }
    const cells = computeFormulaCells(props, { cells: { [id(100)]: 1 } });
    expect(cells[id(140)]).toBe(2 ** 40);
    expect(evaluateFormula(`{${id(140)}}`, props, { cells: { [id(100)]: 1 } })).toBe(2 ** 40);
  });

  describe('cost of stored cycles', () => {
    // Every formula reads the plain cell X once, so the reads of X count the formula evaluations.
    const X = id(200);
    const f = (n: number) => id(300 + n);
    const chainWithBackEdge = (n: number) => [
      prop(X, 'X', 'number'),
      ...Array.from({ length: n }, (_, i) => prop(f(i), `F${i}`, 'formula', `{${f((i + 1) % n)}} + {${X}}`)),
    ];
    const allToAll = (n: number) => [
      prop(X, 'X', 'number'),
      ...Array.from({ length: n }, (_, i) => {
        const others = Array.from({ length: n }, (_, j) => j).filter((j) => j !== i);
        return prop(f(i), `F${i}`, 'formula', `MAX(${others.map((j) => `{${f(j)}}`).join(', ')}) + {${X}}`);
      }),
    ];
    const countingRow = () => {
      let reads = 0;
      const cells = new Proxy({ [X]: 1 } as Record<string, unknown>, {
        get(target, key, receiver) {
          if (key === X) reads++;
          return Reflect.get(target, key, receiver) as unknown;
        },
      });
      return { row: { cells }, reads: () => reads };
    };

    it.each([
      ['a 28-formula chain with one back edge', chainWithBackEdge(28), 28],
      ['ten formulas that all reference each other', allToAll(10), 10],
      ['one formula without a cycle', [prop(X, 'X', 'number'), prop(f(0), 'F0', 'formula', `{${X}}`)], 1],
    ])('evaluates each formula once per row: %s', (_, props, formulas) => {
      const { row, reads } = countingRow();
      const cells = computeFormulaCells(props, row);
      // One read more for copying the row's cells.
      expect(reads()).toBe(formulas + 1);
      expect(Object.keys(cells)).toHaveLength(formulas + 1);
    });

    it('cuts the back edge to null and computes the rest from there', () => {
      const { row } = countingRow();
      const cells = computeFormulaCells(chainWithBackEdge(3), row);
      // F0 -> F1 -> F2 -> F0 (cut: null + 1 is null), so the whole chain is null.
      expect([cells[f(0)], cells[f(1)], cells[f(2)]]).toEqual([null, null, null]);
      const props = [
        prop(X, 'X', 'number'),
        prop(f(0), 'F0', 'formula', `CONCAT("a", {${f(1)}})`),
        prop(f(1), 'F1', 'formula', `CONCAT("b", {${f(0)}}, {${X}})`),
      ];
      const texts = computeFormulaCells(props, { cells: { [X]: 1 } });
      expect([texts[f(0)], texts[f(1)]]).toEqual(['ab1', 'b1']);
      const single = countingRow();
      expect(evaluateFormula(`{${f(0)}}`, allToAll(10), single.row)).toBeNull();
      expect(single.reads()).toBe(10);
    });
  });

  it('gives null for a formula nested too deeply for the stack', () => {
    const deep = `${'('.repeat(100_000)}1${')'.repeat(100_000)}`;
    const F = id(60);
    expect(evaluateFormula(deep, PROPS, { cells: {} })).toBeNull();
    expect(computeFormulaCells([prop(F, 'F', 'formula', deep)], { cells: {} })).toEqual({ [F]: null });
  });

  it('notices a property list changed in place', () => {
    const F = id(50);
    const props = [prop(PRICE, 'Price'), prop(F, 'F', 'formula', `{${PRICE}} * 2`)];
    const row = { cells: { [PRICE]: 5 } };
    expect(computeFormulaCells(props, row)[F]).toBe(10);
    props[1].config = { formula: `{${PRICE}} * 3` };
    expect(computeFormulaCells(props, row)[F]).toBe(15);
    props[1] = prop(F, 'F', 'text');
    expect(computeFormulaCells(props, row)[F]).toBeUndefined();
  });
});
