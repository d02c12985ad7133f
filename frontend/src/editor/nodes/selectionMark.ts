// Whether a block's own view is the selected node: ProseMirror's selection hooks, the class the
// editor styles a selected block by, and a fresh drawing of the view each time it changes.

export interface SelectionMark {
  readonly selected: boolean;
  selectNode(): void;
  deselectNode(): void;
}

/** `render` draws the view again; it may read `selected` of what this returns. */
export function selectionMark(dom: HTMLElement, render: () => void): SelectionMark {
  let selected = false;
  const mark = (on: boolean) => {
    selected = on;
    dom.classList.toggle('ProseMirror-selectednode', on);
    render();
  };
  return {
    get selected() {
      return selected;
    },
    selectNode: () => mark(true),
    deselectNode: () => mark(false),
  };
}
