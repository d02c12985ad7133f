// The context menu of tables: rows and columns added or deleted at the cell under the cursor.
import { useEffect, type MouseEvent as ReactMouseEvent } from 'react';
import type { ChainedCommands, Editor } from '@tiptap/core';
import { tableMenuPosition } from './pickerRules';

interface TableMenuItem {
  label: string;
  run: (c: ChainedCommands) => ChainedCommands;
  danger?: boolean;
}

const ITEMS: readonly (TableMenuItem | 'separator')[] = [
  { label: '↑ Insert row above', run: (c) => c.addRowBefore() },
  { label: '↓ Insert row below', run: (c) => c.addRowAfter() },
  { label: '← Insert column left', run: (c) => c.addColumnBefore() },
  { label: '→ Insert column right', run: (c) => c.addColumnAfter() },
  'separator',
  { label: '🗑 Delete row', run: (c) => c.deleteRow() },
  { label: '🗑 Delete column', run: (c) => c.deleteColumn() },
  'separator',
  { label: '✕ Delete table', run: (c) => c.deleteTable(), danger: true },
];
const ITEM_COUNT = ITEMS.filter((i) => i !== 'separator').length;

export interface TableMenuAt {
  left: number;
  top: number;
  /** The position in the clicked cell that the menu's commands act on. */
  pos: number | null;
}

/** For a right-click: the menu's place, with the cursor moved to the click, or null outside a table. */
export function openTableMenu(editor: Editor, event: ReactMouseEvent): TableMenuAt | null {
  if (!editor.isEditable || !(event.target instanceof Element) || !event.target.closest('.ProseMirror table'))
    return null;
  event.preventDefault();
  // The commands act on the cell clicked, whatever the browser does with the caret meanwhile:
  // near a cell's edge its right-click caret can land in the paragraph after the table.
  const cell = event.target.closest('td, th');
  const at = editor.view.posAtCoords({ left: event.clientX, top: event.clientY });
  const inCell = !!cell && !!at && at.inside >= 0 && cell.contains(editor.view.domAtPos(at.pos).node);
  const pos = cell && !inCell ? editor.view.posAtDOM(cell, 0) + 1 : (at?.pos ?? null);
  if (pos !== null) editor.chain().focus().setTextSelection(pos).run();
  const place = tableMenuPosition(event.clientX, event.clientY, ITEM_COUNT, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  return { ...place, pos };
}

export function TableMenu({ editor, at, onClose }: { editor: Editor; at: TableMenuAt; onClose(): void }) {
  useEffect(() => {
    const close = (e: MouseEvent) => {
      if (!(e.target instanceof Element) || !e.target.closest('[data-testid="table-menu"]')) onClose();
    };
    // Listening from the next task on: the right-click that opened the menu is still on its way up.
    const start = setTimeout(() => {
      document.addEventListener('mousedown', close);
      document.addEventListener('contextmenu', close);
    }, 0);
    return () => {
      clearTimeout(start);
      document.removeEventListener('mousedown', close);
      document.removeEventListener('contextmenu', close);
    };
  }, [onClose]);
  return (
    <div
      className="table-menu"
      data-testid="table-menu"
      style={{ left: at.left, top: at.top }}
      onMouseDown={(e) => e.preventDefault()}
    >
      {ITEMS.map((item, i) =>
        item === 'separator' ? (
          <div key={i} className="table-menu-separator" />
        ) : (
          <button
            key={item.label}
            type="button"
            className={`table-menu-item ${item.danger ? 'table-menu-item--danger' : ''}`}
            onClick={() => {
              const chain = editor.chain().focus();
              item.run(at.pos === null ? chain : chain.setTextSelection(at.pos)).run();
              onClose();
            }}
          >
            {item.label}
          </button>
        ),
      )}
    </div>
  );
}
