// The blocks the "/" menu offers, in menu order, and how a query picks among them.
import type { ChainedCommands } from '@tiptap/core';
import type { WindowEventDetails } from '../../app/windowEvents';
import { caretAfterInsertedBlock } from '../nodes/blockCaret';

export type SlashCategory = 'Text' | 'Lists' | 'Code' | 'Media' | 'Callouts' | 'Layout' | 'Database' | 'Pages';

/** What an item does after the typed "/" and query are deleted: editor commands, or a window event. */
export type SlashAction =
  | { kind: 'commands'; run: (chain: ChainedCommands) => ChainedCommands }
  | { kind: 'event'; name: 'open-media-picker'; detail: WindowEventDetails['open-media-picker'] }
  | { kind: 'event'; name: 'open-url-input'; detail: WindowEventDetails['open-url-input'] }
  | { kind: 'event'; name: 'open-database-picker' | 'create-new-page' };

export interface SlashItem {
  title: string;
  description: string;
  icon: string;
  category: SlashCategory;
  aliases: readonly string[];
  action: SlashAction;
}

const commands = (run: (chain: ChainedCommands) => ChainedCommands): SlashAction => ({ kind: 'commands', run });

const item = (
  title: string,
  description: string,
  icon: string,
  category: SlashCategory,
  aliases: string,
  action: SlashAction,
): SlashItem => ({
  title,
  description,
  icon,
  category,
  aliases: aliases ? aliases.split(',') : [],
  action,
});

export const SLASH_ITEMS: readonly SlashItem[] = [
  item(
    'Paragraph',
    'Plain text paragraph',
    '¶',
    'Text',
    '',
    commands((c) => c.setNode('paragraph')),
  ),
  item(
    'Heading 1',
    'Large section heading',
    'H1',
    'Text',
    'h1,title',
    commands((c) => c.toggleHeading({ level: 1 })),
  ),
  item(
    'Heading 2',
    'Medium section heading',
    'H2',
    'Text',
    'h2,subtitle',
    commands((c) => c.toggleHeading({ level: 2 })),
  ),
  item(
    'Heading 3',
    'Small section heading',
    'H3',
    'Text',
    'h3',
    commands((c) => c.toggleHeading({ level: 3 })),
  ),
  item(
    'Blockquote',
    'Highlighted quote block',
    '"',
    'Text',
    'quote',
    commands((c) => c.toggleBlockquote()),
  ),
  item(
    'Bullet List',
    'Unordered list of items',
    '•',
    'Lists',
    'ul,unordered',
    commands((c) => c.toggleBulletList()),
  ),
  item(
    'Numbered List',
    'Ordered list of items',
    '1.',
    'Lists',
    'ol,ordered',
    commands((c) => c.toggleOrderedList()),
  ),
  item(
    'Task List',
    'Checklist of to-do items',
    '☑',
    'Lists',
    'todo,checklist,checkbox',
    commands((c) => c.toggleTaskList()),
  ),
  item(
    'Code Block',
    'Monospace code block',
    '</>',
    'Code',
    'code,pre,snippet',
    commands((c) => c.toggleCodeBlock()),
  ),
  item(
    'Math Equation',
    'Insert a KaTeX math block, double-click to edit',
    '∑',
    'Code',
    'math,katex,latex,equation',
    commands((c) => c.insertMath('E = mc^2').command(caretAfterInsertedBlock)),
  ),
  item('Image', 'Upload an image from your computer', '🖼', 'Media', 'photo,picture,img', {
    kind: 'event',
    name: 'open-media-picker',
    detail: { type: 'image' },
  }),
  item('File Attachment', 'Upload a file attachment', '📎', 'Media', 'file,upload,attachment', {
    kind: 'event',
    name: 'open-media-picker',
    detail: { type: 'file' },
  }),
  item('YouTube', 'Embed a YouTube video', '▶', 'Media', 'video,youtube,yt', {
    kind: 'event',
    name: 'open-url-input',
    detail: { type: 'youtube' },
  }),
  item('Web Embed', 'Embed a Figma, Loom, or other URL', '🔗', 'Media', 'embed,figma,loom,iframe', {
    kind: 'event',
    name: 'open-url-input',
    detail: { type: 'embed' },
  }),
  item(
    'Callout (Info)',
    'Info callout block',
    'ℹ',
    'Callouts',
    'info,note,callout',
    commands((c) => c.setCallout('info')),
  ),
  item(
    'Callout (Warning)',
    'Warning callout block',
    '⚠',
    'Callouts',
    'warning,warn,alert',
    commands((c) => c.setCallout('warning')),
  ),
  item(
    'Callout (Tip)',
    'Tip callout block',
    '💡',
    'Callouts',
    'tip,hint',
    commands((c) => c.setCallout('tip')),
  ),
  item(
    'Divider',
    'Horizontal line separator',
    '—',
    'Layout',
    'hr,rule,separator,line',
    commands((c) => c.setHorizontalRule()),
  ),
  item(
    'Toggle',
    'Collapsible toggle block',
    '▶',
    'Layout',
    'collapse,accordion,details,summary',
    commands((c) => c.setToggle()),
  ),
  item(
    '2 Columns',
    'Split content into two side-by-side columns',
    '⬜⬜',
    'Layout',
    'columns,col2,two columns,side by side,split',
    commands((c) => c.insertColumnLayout(2)),
  ),
  item(
    '3 Columns',
    'Split content into three side-by-side columns',
    '⬜⬜⬜',
    'Layout',
    'columns,col3,three columns',
    commands((c) => c.insertColumnLayout(3)),
  ),
  item(
    'Table',
    'Insert a table',
    '⊞',
    'Database',
    'table,grid',
    commands((c) => c.insertTable({ rows: 3, cols: 3, withHeaderRow: true })),
  ),
  item('Database', 'Create or insert a database view', '🗄', 'Database', 'db,spreadsheet', {
    kind: 'event',
    name: 'open-database-picker',
  }),
  item('New Page', 'Create and link to a new page', '📄', 'Pages', 'page,subpage', {
    kind: 'event',
    name: 'create-new-page',
  }),
];

// Lower-cased once: the menu filters on every keystroke.
const searchTexts = new Map<SlashItem, string>(
  SLASH_ITEMS.map((i) => [i, [i.title, ...i.aliases, i.description].join(' ').toLowerCase()]),
);

/** The items a query shows, in table order: every word of the query occurs in the item's search text. */
export function filterSlashItems(query: string, items: readonly SlashItem[] = SLASH_ITEMS): SlashItem[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [...items];
  return items.filter((i) => {
    const text = searchTexts.get(i) ?? [i.title, ...i.aliases, i.description].join(' ').toLowerCase();
    return words.every((w) => text.includes(w));
  });
}

export interface MenuGroup<T> {
  heading: string;
  items: { item: T; index: number }[];
}

/** Shown items grouped by category, groups in the order of their first item; index is the flat position. */
export function groupByCategory(items: readonly SlashItem[]): MenuGroup<SlashItem>[] {
  const groups = new Map<string, MenuGroup<SlashItem>>();
  items.forEach((item, index) => {
    let group = groups.get(item.category);
    if (!group) groups.set(item.category, (group = { heading: item.category, items: [] }));
    group.items.push({ item, index });
  });
  return [...groups.values()];
}

/** The highlight after an arrow key: wrapping at both ends, or stopping there. */
export function moveHighlight(current: number, count: number, step: 1 | -1, wrap: boolean): number {
  if (count === 0) return 0;
  const next = current + step;
  if (wrap) return (next + count) % count;
  return Math.min(count - 1, Math.max(0, next));
}
