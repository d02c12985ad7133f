// The keyboard-shortcut reference; ⌘ stands for Ctrl outside macOS.
export interface ShortcutGroup {
  title: string;
  items: { keys: string[]; label: string }[];
}

const row = (keys: string, label: string) => ({ keys: keys.split(' '), label });

export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  {
    title: 'Navigation',
    items: [row('⌘ K', 'Open search'), row('⌘ .', 'Show keyboard shortcuts'), row('⌘ \\', 'Toggle sidebar'), row('Alt ←', 'Navigate back'), row('Alt →', 'Navigate forward')],
  },
  {
    title: 'Editor: Text',
    items: [row('⌘ B', 'Bold'), row('⌘ I', 'Italic'), row('⌘ U', 'Underline'), row('⌘ Shift S', 'Strikethrough'), row('⌘ E', 'Inline code'), row('⌘ K', 'Insert / edit link')],
  },
  {
    title: 'Editor: Blocks',
    items: [
      row('/', 'Open slash command menu'), row('⌘ Enter', 'Toggle checkbox'), row('Tab', 'Indent list item'), row('Shift Tab', 'Outdent list item'),
      row('⌘ Alt 1', 'Heading 1'), row('⌘ Alt 2', 'Heading 2'), row('⌘ Alt 3', 'Heading 3'),
      row('⌘ Shift 7', 'Ordered list'), row('⌘ Shift 8', 'Bullet list'), row('⌘ Shift 9', 'Task list'),
    ],
  },
  {
    title: 'Editor: Actions',
    items: [row('⌘ Z', 'Undo'), row('⌘ Shift Z', 'Redo'), row('⌘ A', 'Select all'), row('⌘ C', 'Copy'), row('⌘ X', 'Cut'), row('⌘ V', 'Paste'), row('⌘ Shift V', 'Paste as plain text')],
  },
];
