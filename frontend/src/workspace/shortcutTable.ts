// The keyboard-shortcut reference; ⌘ stands for Ctrl outside macOS.
import { frameShortcut } from './layoutRules';
export interface ShortcutGroup {
  title: string;
  items: { keys: string[]; label: string }[];
}

const row = (keys: string, label: string) => ({ keys: keys.split(' '), label });

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  {
    title: 'Navigation',
    items: [
      row('⌘ K', 'Open search'),
      row('⌘ .', 'Show keyboard shortcuts'),
      row('⌘ \\', 'Toggle sidebar'),
      row('Alt ←', 'Navigate back'),
      row('Alt →', 'Navigate forward'),
    ],
  },
  {
    title: 'Editor: Text',
    items: [
      row('⌘ B', 'Bold'),
      row('⌘ I', 'Italic'),
      row('⌘ U', 'Underline'),
      row('⌘ Shift S', 'Strikethrough'),
      row('⌘ E', 'Inline code'),
      row('⌘ K', 'Insert / edit link'),
    ],
  },
  {
    title: 'Editor: Blocks',
    items: [
      row('/', 'Open slash command menu'),
      row('⌘ Enter', 'Toggle checkbox'),
      row('Tab', 'Indent list item'),
      row('Shift Tab', 'Outdent list item'),
      row('⌘ Alt 1', 'Heading 1'),
      row('⌘ Alt 2', 'Heading 2'),
      row('⌘ Alt 3', 'Heading 3'),
      row('⌘ Shift 7', 'Ordered list'),
      row('⌘ Shift 8', 'Bullet list'),
      row('⌘ Shift 9', 'Task list'),
    ],
  },
  {
    title: 'Editor: Actions',
    items: [
      row('⌘ Z', 'Undo'),
      row('⌘ Shift Z', 'Redo'),
      row('⌘ A', 'Select all'),
      row('⌘ C', 'Copy'),
      row('⌘ X', 'Cut'),
      row('⌘ V', 'Paste'),
      row('⌘ Shift V', 'Paste as plain text'),
    ],
  },
];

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
