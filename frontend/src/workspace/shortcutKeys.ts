// The keys of every shortcut that the application names to its users, written once: the shortcut
// reference and the editor toolbar's tooltips both read them, and the editor's own key bindings
// are checked against them. "Mod" is Ctrl, or ⌘ on macOS.

export const SHORTCUT_KEYS = {
  openSearch: 'Mod K',
  toggleShortcuts: 'Mod .',
  toggleSidebar: 'Mod \\',
  navigateBack: 'Alt ←',
  navigateForward: 'Alt →',
  bold: 'Mod B',
  italic: 'Mod I',
  underline: 'Mod U',
  strike: 'Mod Shift S',
  code: 'Mod E',
  highlight: 'Mod Shift H',
  slashMenu: '/',
  toggleCheckbox: 'Mod Enter',
  indent: 'Tab',
  outdent: 'Shift Tab',
  h1: 'Mod Alt 1',
  h2: 'Mod Alt 2',
  h3: 'Mod Alt 3',
  orderedList: 'Mod Shift 7',
  bulletList: 'Mod Shift 8',
  taskList: 'Mod Shift 9',
  blockquote: 'Mod Shift B',
  codeBlock: 'Mod Alt C',
  undo: 'Mod Z',
  redo: 'Mod Shift Z',
  selectAll: 'Mod A',
  copy: 'Mod C',
  cut: 'Mod X',
  paste: 'Mod V',
  pastePlain: 'Mod Shift V',
} as const;

export type ShortcutKeyId = keyof typeof SHORTCUT_KEYS;

const currentPlatform = () => (typeof navigator === 'undefined' ? '' : navigator.platform);

export const isMacPlatform = (platform: string) => /mac|iphone|ipad/i.test(platform);

/** The key caps of a shortcut as the platform's users read them: Ctrl, or ⌘ on macOS. */
export function keyCaps(id: ShortcutKeyId, platform = currentPlatform()): string[] {
  const mod = isMacPlatform(platform) ? '⌘' : 'Ctrl';
  return SHORTCUT_KEYS[id].split(' ').map((k) => (k === 'Mod' ? mod : k));
}

/** A tooltip naming its shortcut: "Strikethrough (Ctrl+Shift+S)". */
export function withKeys(label: string, id: ShortcutKeyId, platform = currentPlatform()): string {
  return `${label} (${keyCaps(id, platform).join('+')})`;
}
