// What a node or mark attribute may hold before it reaches a style, a class name or markup. Every
// road into the document (pasted HTML, stored JSON, the shared document, the assistant) and every
// rendering reads attributes through these rules, so a value written by someone else cannot add
// declarations, classes or addresses of its own. Pure.
import type { JSONContent } from '@tiptap/core';
import { columnWidth } from './nodes/columnRules';
import { frameWidth, percentWidth } from './nodes/mediaRules';

// CSS's named colours, plus `transparent`.
const NAMED_COLOURS = new Set(
  (
    'aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown ' +
    'burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan ' +
    'darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid ' +
    'darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet ' +
    'deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ' +
    'ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki ' +
    'lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow ' +
    'lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray ' +
    'lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine ' +
    'mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen ' +
    'mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace ' +
    'olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred ' +
    'papayawhip peachpuff peru pink plum powderblue purple rebeccapurple red rosybrown royalblue ' +
    'saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey ' +
    'snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow ' +
    'yellowgreen transparent'
  ).split(' '),
);

const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const NUMBER = String.raw`[+-]?(?:\d+(?:\.\d*)?|\.\d+)`;
const PART = new RegExp(`^${NUMBER}(?:%|deg)?$`, 'i');
const FUNCTION = /^(rgba?|hsla?)\(([^()]*)\)$/i;

/** The parts of rgb()/hsl() arguments: three (or four) numbers, by commas or by blanks and "/". */
function numericArguments(args: string): boolean {
  const text = args.trim();
  const parts = text.includes(',')
    ? text.split(',').map((p) => p.trim())
    : (() => {
        const [colour, alpha, ...rest] = text.split('/');
        if (rest.length > 0) return null;
        const channels = colour.trim().split(/\s+/);
        return alpha === undefined ? channels : [...channels, alpha.trim()];
      })();
  return parts !== null && (parts.length === 3 || parts.length === 4) && parts.every((p) => PART.test(p));
}

/**
 * A CSS colour value and nothing else, as it was written (trimmed): hex forms, rgb()/rgba()/
 * hsl()/hsla() of plain numbers, or a named colour. Anything else (declarations, url(),
 * expression(), variables, keywords) gives null.
 */
export function cssColor(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const v = value.trim();
  if (v.length === 0 || v.length > 64) return null;
  if (HEX.test(v) || NAMED_COLOURS.has(v.toLowerCase())) return v;
  const fn = FUNCTION.exec(v);
  return fn && numericArguments(fn[2]) ? v : null;
}

const CLASS_WORD = /^[A-Za-z0-9_-]{1,40}$/;
const LANGUAGE = /^[A-Za-z0-9_+#.-]{1,40}$/;

/** A number, or a text that reads as one; else the fallback. */
const finiteOr =
  (fallback: number | null) =>
  (value: unknown): number | null => {
    const n =
      typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
    return Number.isFinite(n) ? n : fallback;
  };

/** A frame width as "<whole number>%"; a bare number is read as percent. */
function mediaWidth(value: unknown): string | null {
  if (typeof value === 'number') return Number.isFinite(value) ? `${String(frameWidth(value))}%` : null;
  return percentWidth(value);
}

/**
 * A callout's kind. It becomes the class "callout-<kind>": a kind of another writer that is one
 * plain word is kept (it shows the tip icon), anything that would add classes is an info callout.
 */
export function calloutType(value: unknown): string {
  return typeof value === 'string' && CLASS_WORD.test(value) ? value : 'info';
}

/** A table cell's column widths: null, or whole pixel numbers (0 for a column without one). */
export function columnWidths(value: unknown): number[] | null {
  if (!Array.isArray(value)) return null;
  return value.every((w) => typeof w === 'number' && Number.isInteger(w) && w >= 0 && w <= 100_000) ? value : null;
}

/** A code block's language: a name of letters, digits and a few signs, else none. */
export function codeLanguage(value: unknown): string | null {
  return typeof value === 'string' && LANGUAGE.test(value) ? value : null;
}

type Rule = (value: unknown) => unknown;

/**
 * Node or mark name -> attribute -> rule. A rule gives the value itself when it is sound and what
 * to keep instead when it is not. Attributes that only ever reach text or escaped attribute
 * values (titles, captions, ids, names) have no rule; addresses are checked where they are drawn.
 */
const RULES: ReadonlyMap<string, ReadonlyMap<string, Rule>> = new Map(
  Object.entries({
    textStyle: { color: cssColor },
    highlight: { color: cssColor },
    callout: { type: calloutType },
    codeBlock: { language: codeLanguage },
    tableCell: { colwidth: columnWidths },
    tableHeader: { colwidth: columnWidths },
    image: { width: mediaWidth },
    genericEmbed: { width: mediaWidth },
    youtube: { width: finiteOr(100), height: finiteOr(360), start: finiteOr(0) },
    column: { width: columnWidth },
    databaseBlock: { blockHeight: finiteOr(null) },
  }).map(([type, attrs]) => [type, new Map(Object.entries(attrs))]),
);

/** The attributes with every unsound value replaced, or null when all of them are sound. */
export function cleanAttrs(type: string, attrs: unknown): Record<string, unknown> | null {
  const rules = RULES.get(type);
  if (!rules || typeof attrs !== 'object' || attrs === null) return null;
  const given = attrs as Record<string, unknown>;
  let cleaned: Record<string, unknown> | null = null;
  for (const [name, rule] of rules) {
    if (!Object.hasOwn(given, name) || given[name] === null || given[name] === undefined) continue;
    const value = rule(given[name]);
    if (Object.is(value, given[name])) continue;
    cleaned ??= { ...given };
    cleaned[name] = value;
  }
  return cleaned;
}

/** Whether any attribute of that node or mark kind has a rule. */
export function hasAttributeRules(type: string): boolean {
  return RULES.has(type);
}

function cleanMarks(marks: JSONContent['marks']): JSONContent['marks'] {
  if (!Array.isArray(marks)) return marks;
  let out: NonNullable<JSONContent['marks']> | null = null;
  marks.forEach((mark, i) => {
    const attrs = typeof mark === 'object' && mark !== null ? cleanAttrs(String(mark.type), mark.attrs) : null;
    if (!attrs) return;
    out ??= [...marks];
    out[i] = { ...mark, attrs };
  });
  return out ?? marks;
}

/**
 * Document JSON with every unsound attribute of its nodes and marks replaced; the same object when
 * nothing needed it, and otherwise a copy along the changed branches only. Text and structure are
 * kept as they are.
 */
export function cleanDocumentJson<T extends JSONContent | null | undefined>(doc: T): T {
  if (typeof doc !== 'object' || doc === null) return doc;
  const node: JSONContent = doc;
  const attrs = cleanAttrs(String(node.type), node.attrs);
  const marks = cleanMarks(node.marks);
  let content = node.content;
  if (Array.isArray(node.content)) {
    const children = node.content;
    let copied: JSONContent[] | null = null;
    children.forEach((child, i) => {
      const next = cleanDocumentJson(child);
      if (next === child) return;
      copied ??= [...children];
      copied[i] = next;
    });
    content = copied ?? children;
  }
  if (!attrs && marks === node.marks && content === node.content) return doc;
  const out: JSONContent = { ...node };
  if (attrs) out.attrs = attrs;
  if (marks !== node.marks) out.marks = marks;
  if (content !== node.content) out.content = content;
  return out as T;
}
