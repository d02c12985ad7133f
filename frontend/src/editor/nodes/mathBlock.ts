// Display formula written in LaTeX. KaTeX and its style sheet load on the first formula shown,
// so pages without formulas never pay for them. A formula is drawn once it comes near the
// viewport and stays drawn; until then its source stands in, a single line of text: KaTeX's
// output is many positioned boxes, and each one adds to the layout of every key press.
import { Node } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import i18n from 'i18next';
import { whenNearViewport } from './nearViewport';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    mathBlock: {
      insertMath: (formula?: string) => ReturnType;
    };
  }
}

type Katex = typeof import('katex').default;
let katexLoad: Promise<Katex> | null = null;

export function loadKatex(): Promise<Katex> {
  katexLoad ??= Promise.all([import('katex'), import('katex/dist/katex.min.css')]).then(([module]) => module.default);
  return katexLoad;
}

const escapeHtml = (text: string) =>
  text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');

/** The formula as HTML; LaTeX errors are drawn in place, and anything worse shows the text in red. */
export function formulaHtml(katex: Katex, formula: string): string {
  try {
    return katex.renderToString(formula === '' ? '\\text{empty}' : formula, {
      displayMode: false,
      throwOnError: false,
      trust: false,
    });
  } catch {
    return `<span style="color: #ef4444">${escapeHtml(formula)}</span>`;
  }
}

export const MathBlock = Node.create({
  name: 'mathBlock',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return { formula: { default: 'E = mc^2', parseHTML: (el) => el.getAttribute('formula') ?? el.textContent ?? '' } };
  },
  parseHTML() {
    // The second rule reads formulas saved before the current HTML form.
    return [
      { tag: 'div[data-math]' },
      { tag: 'div[data-type="math-block"]', getAttrs: (el) => ({ formula: el.textContent ?? '' }) },
    ];
  },
  renderHTML({ node, HTMLAttributes }) {
    return ['div', { ...HTMLAttributes, 'data-math': '' }, String(node.attrs.formula)];
  },
  addCommands() {
    return {
      insertMath:
        (formula = 'E = mc^2') =>
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { formula } }),
    };
  },
  addNodeView() {
    return ({ node, editor, getPos }) => {
      let current: PmNode = node;
      let editing = false;
      const dom = document.createElement('div');
      dom.setAttribute('data-math', '');
      dom.className = 'math-block';
      dom.title = i18n.t('editor:math.doubleClickToEdit');
      const shown = document.createElement('div');
      dom.append(shown);

      let near = false;
      let stopWatching: (() => void) | null = null;

      const draw = () => {
        const formula = String(current.attrs.formula ?? '');
        return loadKatex().then((katex) => {
          if (!editing && String(current.attrs.formula ?? '') === formula)
            shown.innerHTML = formulaHtml(katex, formula);
        });
      };

      const display = () => {
        editing = false;
        dom.replaceChildren(shown);
        shown.textContent = String(current.attrs.formula ?? '');
        if (near) {
          void draw();
          return;
        }
        stopWatching ??= whenNearViewport(dom, () => {
          near = true;
          stopWatching = null;
          return editing ? undefined : draw();
        });
      };

      const edit = () => {
        if (!editor.isEditable || editing) return;
        editing = true;
        const box = document.createElement('div');
        box.className = 'math-editor';
        const input = document.createElement('textarea');
        input.className = 'math-editor-input';
        input.rows = 3;
        input.placeholder = i18n.t('editor:math.placeholder');
        input.value = String(current.attrs.formula ?? '');
        const hint = document.createElement('div');
        hint.className = 'math-editor-hint';
        hint.textContent = i18n.t('editor:math.hint');
        box.append(input, hint);
        dom.replaceChildren(box);
        let done = false;
        const confirm = () => {
          if (done) return;
          done = true;
          const pos = getPos();
          const formula = input.value;
          display();
          if (pos !== undefined && formula !== current.attrs.formula) {
            editor.view.dispatch(editor.state.tr.setNodeAttribute(pos, 'formula', formula));
          }
        };
        input.addEventListener('blur', confirm);
        input.addEventListener('keydown', (event) => {
          if (event.key !== 'Escape') return;
          event.preventDefault();
          confirm();
        });
        input.focus();
      };

      dom.addEventListener('dblclick', (event) => {
        event.preventDefault();
        edit();
      });
      display();
      return {
        dom,
        update: (updated) => {
          if (updated.type !== current.type) return false;
          const changed = updated.attrs.formula !== current.attrs.formula;
          current = updated;
          if (changed && !editing) display();
          return true;
        },
        selectNode: () => dom.classList.add('math-block--selected'),
        deselectNode: () => dom.classList.remove('math-block--selected'),
        stopEvent: (event) => editing && event.target instanceof HTMLTextAreaElement,
        ignoreMutation: () => true,
        destroy: () => stopWatching?.(),
      };
    };
  },
});
