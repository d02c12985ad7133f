// The assistant's markdown dialect and its two converters to and from the editor's document JSON,
// and the pipe-delimited batch text of the row tools. Pure: nothing here touches the service.
import type { JSONContent } from '@tiptap/core';
import { ownEntry } from '../app/ownEntry';
import { readDate } from '../databases/cells/dateReading';

export interface PageTitle {
  id: string;
  title: string;
}

type Block = JSONContent;

const PAGE_TOKEN = /\[\[page:([^\]]+)\]\]/g;
const DATABASE_TOKEN = /^\[\[db:([0-9a-fA-F-]+)(?::([0-9a-fA-F-]+))?\]\]$/;
// Earliest match wins; at one position bold is tried before code, code before italic.
const INLINE_MARK = /\*\*([^*]+)\*\*|`([^`]+)`|\*([^*]+)\*/;
const TASK_LINE = /^[-*] \[( |x|X|\/|-)\] /;
const BULLET_LINE = /^[-*] /;
const NUMBERED_LINE = /^\d+\.\s+/;
const RULE_LINES = new Set(['---', '***', '___']);
const FENCE = '```';

function text(value: string, mark?: string): JSONContent {
  return mark ? { type: 'text', text: value, marks: [{ type: mark }] } : { type: 'text', text: value };
}

function marked(piece: string): JSONContent[] {
  const nodes: JSONContent[] = [];
  let rest = piece;
  for (let match = INLINE_MARK.exec(rest); match; match = INLINE_MARK.exec(rest)) {
    if (match.index > 0) nodes.push(text(rest.slice(0, match.index)));
    if (match[1] !== undefined) nodes.push(text(match[1], 'bold'));
    else if (match[2] !== undefined) nodes.push(text(match[2], 'code'));
    else nodes.push(text(match[3]!, 'italic'));
    rest = rest.slice(match.index + match[0].length);
  }
  if (rest) nodes.push(text(rest));
  return nodes;
}

/** Inline nodes of one line of the dialect; never an empty text node. */
function inline(line: string): JSONContent[] {
  const nodes: JSONContent[] = [];
  let last = 0;
  for (const match of line.matchAll(PAGE_TOKEN)) {
    const before = line.slice(last, match.index);
    if (before) nodes.push(...marked(before));
    nodes.push({ type: 'pageMention', attrs: { pageId: match[1] } });
    last = match.index + match[0].length;
  }
  const tail = line.slice(last);
  if (tail) nodes.push(...marked(tail));
  return nodes;
}

function withInline(type: string, line: string, attrs?: Record<string, unknown>): Block {
  const content = inline(line);
  const node: Block = attrs ? { type, attrs } : { type };
  if (content.length > 0) node.content = content;
  return node;
}

const paragraph = (line: string): Block => withInline('paragraph', line);

/** Consecutive lines from `start` whose trimmed form passes `test`. */
function run(lines: string[], start: number, test: (line: string) => boolean): string[] {
  const taken: string[] = [];
  for (let i = start; i < lines.length && test(lines[i]!.trim()); i++) taken.push(lines[i]!.trim());
  return taken;
}

interface Parsed {
  blocks: Block[];
  /** Lines consumed. */
  used: number;
}

function codeBlock(lines: string[], start: number, opening: string): Parsed {
  const language = opening.slice(FENCE.length).trim() || null;
  const body: string[] = [];
  let i = start + 1;
  while (i < lines.length && !lines[i]!.trim().startsWith(FENCE)) body.push(lines[i++]!);
  const closed = i < lines.length ? 1 : 0;
  const joined = body.join('\n');
  const node: Block = { type: 'codeBlock', attrs: { language } };
  if (joined) node.content = [text(joined)];
  return { blocks: [node], used: i - start + closed };
}

function callout(lines: string[], start: number, opening: string): Parsed {
  const type = opening.slice(3).trim();
  const body: string[] = [];
  let i = start + 1;
  while (i < lines.length && lines[i]!.trim() !== ':::') body.push(lines[i++]!.trim());
  const closed = i < lines.length ? 1 : 0;
  const content = body.length > 0 ? body.map(paragraph) : [{ type: 'paragraph' }];
  return { blocks: [{ type: 'callout', attrs: { type }, content }], used: i - start + closed };
}

const item = (type: string, line: string, attrs?: Record<string, unknown>): Block =>
  attrs ? { type, attrs, content: [paragraph(line)] } : { type, content: [paragraph(line)] };

function isTableLine(line: string): boolean {
  return line.length > 2 && line.startsWith('|') && line.endsWith('|');
}

function table(rows: string[]): Block[] {
  const kept = rows
    .map((row) =>
      row
        .split('|')
        .slice(1, -1)
        .map((cell) => cell.trim()),
    )
    .filter((cells) => !cells.every((cell) => /^[-:]+$/.test(cell)));
  if (kept.length === 0) return [];
  const row = (cells: string[], cellType: string): Block => ({
    type: 'tableRow',
    content: cells.map((cell) => ({ type: cellType, content: [paragraph(cell)] })),
  });
  return [{ type: 'table', content: kept.map((cells, i) => row(cells, i === 0 ? 'tableHeader' : 'tableCell')) }];
}

/** The first rule of the dialect that matches the line at `start` decides its block. */
function parseAt(lines: string[], start: number): Parsed {
  const line = lines[start]!.trim();
  const one = (block: Block): Parsed => ({ blocks: [block], used: 1 });
  if (line === '') return { blocks: [], used: 1 };
  if (RULE_LINES.has(line)) return one({ type: 'horizontalRule' });
  if (line.startsWith(FENCE)) return codeBlock(lines, start, line);
  if (line.startsWith(':::') && line.length > 3) return callout(lines, start, line);
  for (const [prefix, level] of [
    ['### ', 3],
    ['## ', 2],
    ['# ', 1],
  ] as const) {
    if (line.startsWith(prefix)) return one(withInline('heading', line.slice(prefix.length), { level }));
  }
  if (TASK_LINE.test(line)) {
    const taken = run(lines, start, (l) => TASK_LINE.test(l));
    const items = taken.map((l) => {
      const mark = TASK_LINE.exec(l)![1];
      return item('taskItem', l.replace(TASK_LINE, ''), { checked: mark === 'x' || mark === 'X' });
    });
    return { blocks: [{ type: 'taskList', content: items }], used: taken.length };
  }
  if (BULLET_LINE.test(line)) {
    const taken = run(lines, start, (l) => BULLET_LINE.test(l));
    return {
      blocks: [{ type: 'bulletList', content: taken.map((l) => item('listItem', l.slice(2))) }],
      used: taken.length,
    };
  }
  if (NUMBERED_LINE.test(line)) {
    const taken = run(lines, start, (l) => NUMBERED_LINE.test(l));
    const items = taken.map((l) => item('listItem', l.replace(NUMBERED_LINE, '')));
    return { blocks: [{ type: 'orderedList', attrs: { start: 1 }, content: items }], used: taken.length };
  }
  if (line.startsWith('> ')) {
    const taken = run(lines, start, (l) => l.startsWith('> '));
    return { blocks: [{ type: 'blockquote', content: taken.map((l) => paragraph(l.slice(2))) }], used: taken.length };
  }
  if (isTableLine(line)) {
    const taken = run(lines, start, isTableLine);
    return { blocks: table(taken), used: taken.length };
  }
  const db = DATABASE_TOKEN.exec(line);
  if (db) return one({ type: 'databaseBlock', attrs: { databaseId: db[1], activeViewId: db[2] ?? null } });
  return one(paragraph(line));
}

/** The model's text as an editor document; never without blocks. */
export function markdownToPageContent(markdown: string): JSONContent {
  const lines = markdown.split('\n');
  const blocks: Block[] = [];
  for (let i = 0; i < lines.length;) {
    const parsed = parseAt(lines, i);
    blocks.push(...parsed.blocks);
    i += parsed.used;
  }
  return { type: 'doc', content: blocks.length > 0 ? blocks : [{ type: 'paragraph' }] };
}

function pageToken(node: JSONContent, pages: PageTitle[]): string {
  const id = String(node.attrs?.pageId ?? '');
  const page = pages.find((p) => p.id === id);
  return page ? `[[page:${id}]] (${page.title})` : `[[page:${id}]]`;
}

const WRAP: Record<string, (t: string) => string> = {
  bold: (t) => `**${t}**`,
  italic: (t) => `*${t}*`,
  code: (t) => `\`${t}\``,
};

/** Inline nodes as the dialect's text. */
export function inlineToMarkdown(nodes: JSONContent[] | undefined, pages: PageTitle[] = []): string {
  return (nodes ?? [])
    .map((node) => {
      if (node.type === 'pageMention') return pageToken(node, pages);
      if (node.type === 'text')
        return (node.marks ?? []).reduce((t, mark) => ownEntry(WRAP, mark.type)?.(t) ?? t, node.text ?? '');
      if (node.content) return inlineToMarkdown(node.content, pages);
      return node.text ?? '';
    })
    .join('');
}

const children = (node: JSONContent): JSONContent[] => node.content ?? [];
const firstChildInline = (entry: JSONContent, pages: PageTitle[]) =>
  inlineToMarkdown(children(entry)[0]?.content, pages);

/** One block as the dialect's text; the page tools prefix its index. */
export function pageContentToMarkdown(block: JSONContent, pages: PageTitle[] = []): string {
  const own = (node: JSONContent) => pageContentToMarkdown(node, pages);
  const joined = (node: JSONContent) => children(node).map(own).join('');
  const attrs = block.attrs ?? {};
  switch (block.type) {
    case 'heading':
      return `${'#'.repeat(Number(attrs.level) || 1)} ${inlineToMarkdown(block.content, pages)}`;
    case 'paragraph':
      return inlineToMarkdown(block.content, pages);
    case 'bulletList':
      return children(block)
        .map((entry) => `- ${firstChildInline(entry, pages)}`)
        .join('\n');
    case 'orderedList':
      return children(block)
        .map((entry, i) => `${i + 1}. ${firstChildInline(entry, pages)}`)
        .join('\n');
    case 'taskList':
      return children(block)
        .map((entry) => `${entry.attrs?.checked ? '- [x] ' : '- [ ] '}${firstChildInline(entry, pages)}`)
        .join('\n');
    case 'blockquote':
      return children(block)
        .map((child) => `> ${own(child)}`)
        .join('\n');
    case 'codeBlock':
      return `${FENCE}${attrs.language ?? ''}\n${children(block)
        .map((t) => t.text ?? '')
        .join('')}\n${FENCE}`;
    case 'horizontalRule':
      return '---';
    case 'callout':
      return `:::${attrs.type || 'info'}\n${children(block).map(own).join('\n')}\n:::`;
    case 'pageMention':
      return pageToken(block, pages);
    case 'databaseBlock':
      return `[[db:${attrs.databaseId || 'unknown'}${attrs.activeViewId ? `:${attrs.activeViewId}` : ''}]]`;
    case 'columnLayout':
      return children(block)
        .map((column, i) => `[Column ${i + 1}]\n${children(column).map(own).join('\n')}`)
        .join('\n');
    case 'table':
      return children(block)
        .map((row) => `| ${children(row).map(joined).join(' | ')} |`)
        .join('\n');
    case 'image':
    case 'imageBlock':
      return `[Image: ${attrs.src ?? ''}]`;
    default:
      return block.content ? joined(block) : (block.text ?? '');
  }
}

/** A new document: the old blocks, then the given ones. */
export function appendBlocks(document: JSONContent, blocks: JSONContent[]): JSONContent {
  return { ...document, type: 'doc', content: [...(document.content ?? []), ...blocks] };
}

/** Lines of trimmed cells; lines with no text at all are dropped. */
export function parseBatchData(data: string): string[][] {
  return data
    .split('\n')
    .map((line) => line.split('|').map((cell) => cell.trim()))
    .filter((cells) => cells.some((cell) => cell !== ''));
}

export type CellValue = string | number | boolean | string[] | { start: string };

/** A batch cell's value for a property type. */
export function coerceCellValue(value: string, propertyType: string): CellValue {
  switch (propertyType) {
    case 'number': {
      const n = Number.parseFloat(value);
      return Number.isFinite(n) ? n : value;
    }
    case 'checkbox':
      return /^(true|yes)$/i.test(value) || value === '1';
    case 'multi_select':
      return value
        .split(',')
        .map((piece) => piece.trim())
        .filter((piece) => piece !== '');
    case 'date': {
      // A text that names no date (30 February, say) stays text, as a number column keeps a non-number.
      const start = value.trim();
      return start && readDate(start) !== null ? { start } : value;
    }
    default:
      return value;
  }
}

/** Cell keys without surrounding quotes and white space; the later of two equal keys wins. */
export function cleanCellKeys<T>(cells: Record<string, T>): Record<string, T> {
  // Through a map: a key such as "__proto__" must stay a plain key.
  const clean = new Map<string, T>();
  for (const [key, value] of Object.entries(cells)) clean.set(key.replace(/^["'\s]+|["'\s]+$/g, ''), value);
  return Object.fromEntries(clean);
}
