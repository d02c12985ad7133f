// The pop-up list under a suggestion ("/" and "@"): a tippy.js pop-up at the caret holding a plain
// DOM list, with the highlight and the keys that belong to the list.
import tippy, { type Instance } from 'tippy.js';
import type { SuggestionKeyDownProps, SuggestionProps } from '@tiptap/suggestion';
import { moveHighlight, type MenuGroup } from './slashItems';

export interface MenuView<T> {
  theme: string;
  /** Arrow keys wrap around at both ends, or stop there. */
  wrap: boolean;
  className: string;
  empty: string;
  groups(items: readonly T[]): MenuGroup<T>[];
  row(item: T): HTMLElement;
}

export type SuggestionRenderer<T> = {
  onStart(props: SuggestionProps<T>): void;
  onUpdate(props: SuggestionProps<T>): void;
  onKeyDown(props: SuggestionKeyDownProps): boolean;
  onExit(): void;
};

/**
 * Where the typed trigger and query stand. The suggestion hands over their element with each
 * update; reading its box directly spares a search of the whole page (the suggestion's own
 * `clientRect` looks the element up again at every call, and the pop-up asks several times).
 */
function caretRect(props: SuggestionProps<unknown> | null): DOMRect {
  const node = props?.decorationNode;
  if (node?.isConnected) return node.getBoundingClientRect();
  return props?.clientRect?.() ?? new DOMRect();
}

/** The render hooks for TipTap's suggestion utility. */
export function menuPopup<T>(view: MenuView<T>): () => SuggestionRenderer<T> {
  return () => {
    let popup: Instance | null = null;
    let props: SuggestionProps<T> | null = null;
    let items: readonly T[] = [];
    let rows: HTMLElement[] = [];
    let highlighted = 0;
    // After Escape the menu stays quiet until the query ends. TipTap makes these hooks once per
    // editor, so each new query starts listening again.
    let dismissed = false;
    const root = document.createElement('div');
    root.className = view.className;
    root.addEventListener('mousedown', (e) => e.preventDefault());

    const highlight = (index: number) => {
      rows[highlighted]?.classList.remove('is-selected');
      highlighted = index;
      const row = rows[highlighted];
      if (!row) return;
      row.classList.add('is-selected');
      // Only the list scrolls: the page under the pop-up stays where it is. The first row is
      // shown from the top without measuring, so a redrawn list costs no layout of its own.
      if (!root.isConnected) return;
      if (index === 0) {
        root.scrollTop = 0;
        return;
      }
      const top = row.offsetTop;
      const bottom = top + row.offsetHeight;
      if (top < root.scrollTop) root.scrollTop = top;
      else if (bottom > root.scrollTop + root.clientHeight) root.scrollTop = bottom - root.clientHeight;
    };
    const choose = (index: number) => {
      const item = items[index];
      if (item !== undefined && props) props.command(item);
    };
    const draw = () => {
      root.replaceChildren();
      rows = [];
      highlighted = 0;
      if (items.length === 0) {
        const none = document.createElement('div');
        none.className = 'menu-empty';
        none.textContent = view.empty;
        root.append(none);
        return;
      }
      for (const group of view.groups(items)) {
        if (group.heading) {
          const heading = document.createElement('div');
          heading.className = 'menu-group-heading';
          heading.textContent = group.heading;
          root.append(heading);
        }
        for (const { item, index } of group.items) {
          const row = view.row(item);
          row.classList.add('menu-row');
          row.addEventListener('click', () => choose(index));
          rows[index] = row;
          root.append(row);
        }
      }
      highlight(0);
    };

    return {
      onStart(p) {
        props = p;
        dismissed = false;
        items = p.items;
        draw();
        popup = tippy(document.body, {
          // Read at each placement, so it follows the latest update.
          getReferenceClientRect: () => caretRect(props as SuggestionProps<unknown> | null),
          appendTo: () => document.body,
          content: root,
          placement: 'bottom-start',
          interactive: true,
          showOnCreate: true,
          trigger: 'manual',
          arrow: false,
          animation: false,
          theme: view.theme,
        });
      },
      onUpdate(p) {
        props = p;
        if (p.items !== items) {
          items = p.items;
          draw();
        }
        // The anchor reads the latest props, so placing it again is enough: setting the props
        // would build the pop-up's positioner anew at every key.
        void popup?.popperInstance?.update();
      },
      onKeyDown({ event }) {
        if (dismissed) return false;
        if (event.key === 'Escape') {
          popup?.hide();
          dismissed = true;
          return true;
        }
        if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
          highlight(moveHighlight(highlighted, items.length, event.key === 'ArrowDown' ? 1 : -1, view.wrap));
          return true;
        }
        if (event.key === 'Enter') {
          choose(highlighted);
          return true;
        }
        return false;
      },
      onExit() {
        popup?.destroy();
        popup = null;
        props = null;
        root.remove();
      },
    };
  };
}

export function textSpan(className: string, text: string): HTMLSpanElement {
  const span = document.createElement('span');
  span.className = className;
  span.textContent = text;
  return span;
}
