// The formatting toolbar as a table: each button's title, what it does and when it shows active.
import type { ChainedCommands, Editor } from '@tiptap/core';
import { withKeys } from '../../workspace/shortcutKeys';

export const TEXT_COLORS: readonly { label: string; value: string | null }[] = [
  { label: 'Default', value: null },
  { label: 'Red', value: '#ef4444' },
  { label: 'Orange', value: '#f97316' },
  { label: 'Yellow', value: '#eab308' },
  { label: 'Green', value: '#22c55e' },
  { label: 'Blue', value: '#3b82f6' },
  { label: 'Purple', value: '#a855f7' },
  { label: 'Pink', value: '#ec4899' },
];

export const HIGHLIGHT_COLORS: readonly { label: string; value: string | null }[] = [
  { label: 'None', value: null },
  { label: 'Yellow', value: '#fef08a' },
  { label: 'Green', value: '#bbf7d0' },
  { label: 'Blue', value: '#bfdbfe' },
  { label: 'Pink', value: '#fbcfe8' },
  { label: 'Orange', value: '#fed7aa' },
];

/** The highlight button's tooltip. */
export const HIGHLIGHT_TITLE = withKeys('Highlight', 'highlight');

/** The swatch shown for a highlight without a colour of its own. */
export const DEFAULT_HIGHLIGHT = '#fef08a';

export type ToolbarIcon =
  | 'bold'
  | 'italic'
  | 'underline'
  | 'strike'
  | 'code'
  | 'h1'
  | 'h2'
  | 'h3'
  | 'bulletList'
  | 'orderedList'
  | 'taskList'
  | 'blockquote'
  | 'codeBlock'
  | 'table'
  | 'divider';

export interface ToolbarButton {
  kind: 'button';
  id: ToolbarIcon;
  title: string;
  run: (chain: ChainedCommands) => ChainedCommands;
  active: (editor: Editor) => boolean;
}

export type ToolbarEntry = ToolbarButton | { kind: 'textColor' } | { kind: 'highlight' } | { kind: 'separator' };

const button = (
  id: ToolbarIcon,
  title: string,
  run: ToolbarButton['run'],
  active: ToolbarButton['active'],
): ToolbarButton => ({ kind: 'button', id, title, run, active });
const separator = { kind: 'separator' } as const;

export const TOOLBAR: readonly ToolbarEntry[] = [
  button(
    'bold',
    withKeys('Bold', 'bold'),
    (c) => c.toggleBold(),
    (e) => e.isActive('bold'),
  ),
  button(
    'italic',
    withKeys('Italic', 'italic'),
    (c) => c.toggleItalic(),
    (e) => e.isActive('italic'),
  ),
  button(
    'underline',
    withKeys('Underline', 'underline'),
    (c) => c.toggleUnderline(),
    (e) => e.isActive('underline'),
  ),
  button(
    'strike',
    withKeys('Strikethrough', 'strike'),
    (c) => c.toggleStrike(),
    (e) => e.isActive('strike'),
  ),
  button(
    'code',
    withKeys('Inline code', 'code'),
    (c) => c.toggleCode(),
    (e) => e.isActive('code'),
  ),
  { kind: 'textColor' },
  { kind: 'highlight' },
  separator,
  button(
    'h1',
    withKeys('Heading 1', 'h1'),
    (c) => c.toggleHeading({ level: 1 }),
    (e) => e.isActive('heading', { level: 1 }),
  ),
  button(
    'h2',
    withKeys('Heading 2', 'h2'),
    (c) => c.toggleHeading({ level: 2 }),
    (e) => e.isActive('heading', { level: 2 }),
  ),
  button(
    'h3',
    withKeys('Heading 3', 'h3'),
    (c) => c.toggleHeading({ level: 3 }),
    (e) => e.isActive('heading', { level: 3 }),
  ),
  separator,
  button(
    'bulletList',
    withKeys('Bullet list', 'bulletList'),
    (c) => c.toggleBulletList(),
    (e) => e.isActive('bulletList'),
  ),
  button(
    'orderedList',
    withKeys('Numbered list', 'orderedList'),
    (c) => c.toggleOrderedList(),
    (e) => e.isActive('orderedList'),
  ),
  button(
    'taskList',
    withKeys('Task list', 'taskList'),
    (c) => c.toggleTaskList(),
    (e) => e.isActive('taskList'),
  ),
  separator,
  button(
    'blockquote',
    withKeys('Blockquote', 'blockquote'),
    (c) => c.toggleBlockquote(),
    (e) => e.isActive('blockquote'),
  ),
  button(
    'codeBlock',
    withKeys('Code block', 'codeBlock'),
    (c) => c.toggleCodeBlock(),
    (e) => e.isActive('codeBlock'),
  ),
  button(
    'table',
    'Insert table',
    (c) => c.insertTable({ rows: 3, cols: 3, withHeaderRow: true }),
    (e) => e.isActive('table'),
  ),
  button(
    'divider',
    'Horizontal divider',
    (c) => c.setHorizontalRule(),
    () => false,
  ),
];

export const TOOLBAR_BUTTONS = TOOLBAR.filter((e): e is ToolbarButton => e.kind === 'button');

/** Which buttons show active, and the current colours: what the toolbar redraws on. */
export interface ToolbarState {
  active: readonly boolean[];
  color: string | null;
  highlighted: boolean;
  highlight: string | null;
}

export function toolbarState(editor: Editor): ToolbarState {
  const color = (editor.getAttributes('textStyle').color as string | undefined) ?? null;
  const highlighted = editor.isActive('highlight');
  const highlight = highlighted
    ? ((editor.getAttributes('highlight').color as string | undefined) ?? DEFAULT_HIGHLIGHT)
    : null;
  return { active: TOOLBAR_BUTTONS.map((b) => b.active(editor)), color, highlighted, highlight };
}

export function sameToolbarState(a: ToolbarState, b: ToolbarState): boolean {
  return (
    a.color === b.color &&
    a.highlighted === b.highlighted &&
    a.highlight === b.highlight &&
    a.active.every((x, i) => x === b.active[i])
  );
}

export function setTextColor(chain: ChainedCommands, value: string | null): ChainedCommands {
  return value ? chain.setColor(value) : chain.unsetColor();
}

export function setHighlight(chain: ChainedCommands, value: string | null): ChainedCommands {
  return value ? chain.setHighlight({ color: value }) : chain.unsetHighlight();
}
