// Ctrl+Enter in a task item ticks or clears its checkbox. Runs before the hard break's own
// Ctrl+Enter, which it leaves alone everywhere outside task items.
import { Extension } from '@tiptap/core';

export const TaskCheckboxKey = Extension.create({
  name: 'taskCheckboxKey',
  priority: 1000,
  addKeyboardShortcuts() {
    return {
      'Mod-Enter': () => {
        const { $from } = this.editor.state.selection;
        for (let depth = $from.depth; depth > 0; depth--) {
          const node = $from.node(depth);
          if (node.type.name !== 'taskItem') continue;
          const pos = $from.before(depth);
          return this.editor.commands.command(({ tr }) => {
            tr.setNodeMarkup(pos, undefined, { ...node.attrs, checked: !node.attrs.checked });
            return true;
          });
        }
        return false;
      },
    };
  },
});
