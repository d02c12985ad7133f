// The keyboard-shortcut reference: labels over the keys of the one key table.
import { frameShortcut } from './layoutRules';
import { keyCaps, type ShortcutKeyId } from './shortcutKeys';

export interface ShortcutGroup {
  title: string;
  items: { keys: string[]; label: string }[];
}

const row = (id: ShortcutKeyId, label: string) => ({ id, label });

/** The reference's rows; each row's keys come from the key table. */
export const SHORTCUT_ROWS: readonly { title: string; items: readonly { id: ShortcutKeyId; label: string }[] }[] = [
  {
    title: 'Navigation',
    items: [
      row('openSearch', 'Open search'),
      row('toggleShortcuts', 'Show keyboard shortcuts'),
      row('toggleSidebar', 'Toggle sidebar'),
      row('navigateBack', 'Navigate back'),
      row('navigateForward', 'Navigate forward'),
    ],
  },
  {
    title: 'Editor: Text',
    items: [
      row('bold', 'Bold'),
      row('italic', 'Italic'),
      row('underline', 'Underline'),
      row('strike', 'Strikethrough'),
      row('code', 'Inline code'),
      row('highlight', 'Highlight'),
    ],
  },
  {
    title: 'Editor: Blocks',
    items: [
      row('slashMenu', 'Open slash command menu'),
      row('toggleCheckbox', 'Toggle checkbox'),
      row('indent', 'Indent list item'),
      row('outdent', 'Outdent list item'),
      row('h1', 'Heading 1'),
      row('h2', 'Heading 2'),
      row('h3', 'Heading 3'),
      row('orderedList', 'Ordered list'),
      row('bulletList', 'Bullet list'),
      row('taskList', 'Task list'),
      row('blockquote', 'Blockquote'),
      row('codeBlock', 'Code block'),
    ],
  },
  {
    title: 'Editor: Actions',
    items: [
      row('undo', 'Undo'),
      row('redo', 'Redo'),
      row('selectAll', 'Select all'),
      row('copy', 'Copy'),
      row('cut', 'Cut'),
      row('paste', 'Paste'),
      row('pastePlain', 'Paste as plain text'),
    ],
  },
];

/** The reference as shown on this platform. */
export function shortcutGroups(platform?: string): ShortcutGroup[] {
  return SHORTCUT_ROWS.map((g) => ({
    title: g.title,
    items: g.items.map((i) => ({ label: i.label, keys: keyCaps(i.id, platform) })),
  }));
}

// The keys the application listens for, one row per use. A row's layer decides who wins when
// several rows match one key: only the highest layer that handles it runs (a dialog's Escape
// leaves the screen under it alone); rows of one layer all run. `capture` rows see the key
// before the focused element does; `stop` keeps it from going further.
export type KeyLike = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;
export type ShortcutPhase = 'capture' | 'bubble';

export const SHORTCUT_LAYERS = { frame: 0, screen: 1, popover: 2, dialog: 3, overlay: 4 } as const;
export type ShortcutLayer = keyof typeof SHORTCUT_LAYERS;

export interface ShortcutBinding {
  match(e: KeyLike): boolean;
  layer: ShortcutLayer;
  phase: ShortcutPhase;
  preventDefault: boolean;
  stop?: boolean;
}

const mod = (e: KeyLike) => e.ctrlKey || e.metaKey;
const is = (key: string) => (e: KeyLike) => e.key === key;
const bubble = (layer: ShortcutLayer, match: (e: KeyLike) => boolean, preventDefault = true): ShortcutBinding => ({
  match,
  layer,
  phase: 'bubble',
  preventDefault,
});

export const SHORTCUT_BINDINGS = {
  toggleSidebar: {
    match: (e: KeyLike) => frameShortcut(e) === 'toggleSidebar',
    layer: 'frame',
    phase: 'capture',
    preventDefault: true,
  },
  toggleShortcuts: {
    match: (e: KeyLike) => frameShortcut(e) === 'toggleShortcuts',
    layer: 'frame',
    phase: 'capture',
    preventDefault: true,
  },
  // Capture, beside the peek panel's Escape, so one Escape closes both.
  // Capital A: the key as reported with Shift held.
  toggleAssistant: {
    match: (e: KeyLike) => mod(e) && e.shiftKey && !e.altKey && e.key === 'A',
    layer: 'frame',
    phase: 'capture',
    preventDefault: true,
  },
  closeShortcuts: { match: is('Escape'), layer: 'overlay', phase: 'capture', preventDefault: false },
  closePeek: { match: is('Escape'), layer: 'overlay', phase: 'capture', preventDefault: true, stop: true },
  openSearch: bubble('frame', (e) => mod(e) && !e.altKey && e.key.toLowerCase() === 'k'),
  newPage: bubble('screen', (e) => mod(e) && !e.shiftKey && e.key.toLowerCase() === 'n'),
  savePage: bubble('screen', (e) => mod(e) && e.key.toLowerCase() === 's'),
  closeNotifications: bubble('popover', is('Escape'), false),
  closeSearch: bubble('popover', is('Escape')),
  // Every pop-up of the databases (menus, panels, pickers), the one opened last first.
  closePopover: bubble('popover', is('Escape')),
  moveSearchHighlight: bubble('popover', (e) => e.key === 'ArrowDown' || e.key === 'ArrowUp'),
  openSearchResult: bubble('popover', is('Enter')),
  cancelConfirm: bubble('dialog', is('Escape')),
  acceptConfirm: bubble('dialog', is('Enter')),
  dismissPromo: bubble('dialog', is('Escape'), false),
  // Cancels a block drag before anything else sees the key.
  cancelBlockDrag: { match: is('Escape'), layer: 'overlay', phase: 'capture', preventDefault: true, stop: true },
  // The editor's URL dialog and database picker.
  closeEditorDialog: bubble('dialog', is('Escape')),
  confirmEditorDialog: bubble('dialog', is('Enter')),
  moveEditorDialogHighlight: bubble('dialog', (e) => e.key === 'ArrowDown' || e.key === 'ArrowUp'),
} satisfies Record<string, ShortcutBinding>;

export type ShortcutId = keyof typeof SHORTCUT_BINDINGS;
