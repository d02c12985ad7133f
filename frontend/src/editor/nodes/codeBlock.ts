// Code blocks highlighted by lowlight, whose language set loads on the first code block drawn:
// pages without code never load the grammars. Until then blocks show plain text; once loaded,
// every open editor redraws its code blocks.
import CodeBlockLowlight from '@tiptap/extension-code-block-lowlight';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

type Lowlight = ReturnType<(typeof import('lowlight'))['createLowlight']>;
type Root = ReturnType<Lowlight['highlight']>;

const PLAIN = { type: 'root', children: [], data: { language: undefined, relevance: 0 } } as unknown as Root;
const views = new Set<EditorView>();
let loaded: Lowlight | null = null;
let loading: Promise<void> | null = null;

function load(): void {
  loading ??= import('lowlight')
    .then(({ common, createLowlight }) => {
      loaded = createLowlight(common);
      for (const view of views) redraw(view);
    })
    .catch((error: unknown) => {
      loading = null;
      console.error('Code highlighting failed to load:', error);
    });
}

/** A no-op change of the first code block makes the highlighter recompute; nothing is saved or synced. */
function redraw(view: EditorView): void {
  if (view.isDestroyed) return;
  let at = -1;
  view.state.doc.descendants((node, pos) => {
    if (at >= 0) return false;
    if (node.type.name === 'codeBlock') at = pos;
    return !node.isTextblock;
  });
  if (at < 0) return;
  const node = view.state.doc.nodeAt(at);
  if (!node) return;
  view.dispatch(view.state.tr.setNodeMarkup(at, undefined, node.attrs).setMeta('addToHistory', false).setMeta('preventUpdate', true));
}

// The shape of lowlight that the highlighter calls, answering plain text until the set is loaded.
const lazyLowlight = {
  highlight: (language: string, text: string): Root => (loaded ? loaded.highlight(language, text) : (load(), PLAIN)),
  highlightAuto: (text: string): Root => (loaded ? loaded.highlightAuto(text) : (load(), PLAIN)),
  listLanguages: (): string[] => loaded?.listLanguages() ?? [],
  registered: (language: string): boolean => loaded?.registered(language) ?? false,
};

export const CodeBlock = CodeBlockLowlight.extend({
  addProseMirrorPlugins() {
    return [
      ...(this.parent?.() ?? []),
      new Plugin({
        key: new PluginKey('lazyLowlight'),
        view: (view) => {
          views.add(view);
          return { destroy: () => views.delete(view) };
        },
      }),
    ];
  },
}).configure({ lowlight: lazyLowlight });

/** Resolves once the language set has loaded (for tests). */
export function codeHighlightingLoaded(): Promise<void> {
  load();
  return loading ?? Promise.resolve();
}
