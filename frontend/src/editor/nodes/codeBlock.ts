// Code blocks highlighted by lowlight. The language set loads on the first code block drawn, so
// pages without code never load the grammars; until then blocks show plain text. Highlights are
// recomputed only when a change reaches a code block, not at every key press elsewhere.
import TiptapCodeBlock from '@tiptap/extension-code-block';
import { mergeAttributes } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { mayTouchNodes } from './touchedNodes';
import { codeLanguage } from '../attributeRules';

type Lowlight = ReturnType<(typeof import('lowlight'))['createLowlight']>;
interface HastNode {
  type: string;
  value?: string;
  children?: HastNode[];
  properties?: { className?: string[] };
}

const NAME = 'codeBlock';
const highlightKey = new PluginKey<DecorationSet>('codeHighlight');
const views = new Set<EditorView>();
let lowlight: Lowlight | null = null;
let loading: Promise<void> | null = null;

function load(): void {
  loading ??= import('lowlight')
    .then(({ common, createLowlight }) => {
      lowlight = createLowlight(common);
      for (const view of views) if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(highlightKey, 'loaded'));
    })
    .catch((error: unknown) => {
      loading = null;
      console.error('Code highlighting failed to load:', error);
    });
}

function spans(nodes: HastNode[], classes: string[] = []): Array<{ text: string; classes: string[] }> {
  return nodes.flatMap((node) => {
    const own = [...classes, ...(node.properties?.className ?? [])];
    return node.children ? spans(node.children, own) : [{ text: node.value ?? '', classes: own }];
  });
}

function highlight(code: PmNode): HastNode[] {
  if (!lowlight) return [];
  const text = code.textContent;
  const language = code.attrs.language as string | null;
  const tree =
    language && lowlight.registered(language) ? lowlight.highlight(language, text) : lowlight.highlightAuto(text);
  return tree.children as HastNode[];
}

function decorations(doc: PmNode): DecorationSet {
  const found: Decoration[] = [];
  let any = false;
  doc.descendants((node, pos) => {
    if (node.type.name !== NAME) return !node.isTextblock;
    any = true;
    let from = pos + 1;
    for (const span of spans(highlight(node))) {
      const to = from + span.text.length;
      if (span.classes.length > 0) found.push(Decoration.inline(from, to, { class: span.classes.join(' ') }));
      from = to;
    }
    return false;
  });
  if (any && !lowlight) load();
  return DecorationSet.create(doc, found);
}

const isCode = (node: PmNode) => node.type.name === NAME;

export const CodeBlock = TiptapCodeBlock.extend({
  // The language becomes a class name: only a plain language name may, never a list of classes.
  renderHTML({ node, HTMLAttributes }) {
    const language = codeLanguage(node.attrs.language);
    return [
      'pre',
      mergeAttributes(this.options.HTMLAttributes, HTMLAttributes),
      ['code', { class: language ? this.options.languageClassPrefix + language : null }, 0],
    ];
  },
  addProseMirrorPlugins() {
    return [
      ...(this.parent?.() ?? []),
      new Plugin<DecorationSet>({
        key: highlightKey,
        state: {
          init: (_config, { doc }) => decorations(doc),
          apply: (tr, set) => {
            if (tr.getMeta(highlightKey) || (tr.docChanged && mayTouchNodes(tr, isCode))) return decorations(tr.doc);
            return set.map(tr.mapping, tr.doc);
          },
        },
        props: { decorations: (state) => highlightKey.getState(state) },
        view: (view) => {
          views.add(view);
          return { destroy: () => views.delete(view) };
        },
      }),
    ];
  },
});

/** Resolves once the language set has loaded (for tests). */
export function codeHighlightingLoaded(): Promise<void> {
  load();
  return loading ?? Promise.resolve();
}
