// Inline database: a view of a database inside a page.
import { Node } from '@tiptap/core';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    databaseBlock: { setDatabaseBlock: (databaseId: string) => ReturnType };
  }
}

export interface DatabaseBlockStorage {
  shareToken: string | undefined;
}

export const DatabaseBlock = Node.create<Record<string, never>, DatabaseBlockStorage>({
  name: 'databaseBlock',
  group: 'block',
  atom: true,
  draggable: true,
  addStorage() {
    return { shareToken: undefined };
  },
  addAttributes() {
    return {
      databaseId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-database-id'),
        renderHTML: (a) => ({ 'data-database-id': a.databaseId }),
      },
      activeViewId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-active-view-id'),
        renderHTML: (a) => (a.activeViewId ? { 'data-active-view-id': a.activeViewId } : {}),
      },
      blockHeight: {
        default: null,
        parseHTML: (el) => {
          const v = el.getAttribute('data-block-height');
          return v === null ? null : Number(v);
        },
        renderHTML: (a) => (a.blockHeight != null ? { 'data-block-height': String(a.blockHeight) } : {}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'div[data-type="database-block"]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['div', { ...HTMLAttributes, 'data-type': 'database-block' }];
  },
  addCommands() {
    return {
      setDatabaseBlock:
        (databaseId) =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { databaseId, activeViewId: null } }),
    };
  },
});
