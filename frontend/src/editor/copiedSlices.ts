// Content copied or cut in this window comes back whole when it is pasted here. The clipboard's
// HTML holds only what the editor draws, so kept content (types, marks and attributes of another
// version) would come back as its label, or not at all. A copy therefore keeps its slice in memory
// under a random token written into the copied HTML, and a paste whose HTML names a token this
// window handed out gets that slice back, read against the pasting editor's schema (types only
// another page knows come as kept content). HTML from anywhere else is read as before: it cannot
// name a token it was never given.
import { Extension } from '@tiptap/core';
import { DOMSerializer, Slice, type Fragment, type Schema } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { keepUnknown } from './nodes/keptContent';

const TOKEN_ATTR = 'data-ombry-copy';
const TOKEN_IN_HTML = new RegExp(`${TOKEN_ATTR}="([0-9a-f-]{36})"`);
/** Only the latest copies can be on the clipboard; older ones are let go. */
const KEPT_COPIES = 8;

const copies = new Map<string, ReturnType<Slice['toJSON']>>();
let lastToken: string | null = null;

function remember(slice: Slice): void {
  const token = crypto.randomUUID();
  copies.set(token, slice.toJSON());
  for (const old of copies.keys()) {
    if (copies.size <= KEPT_COPIES) break;
    copies.delete(old);
  }
  lastToken = token;
}

/** The schema's own serializer, with the copy's token after the content. */
function taggingSerializer(schema: Schema): DOMSerializer {
  const base = DOMSerializer.fromSchema(schema);
  return new (class extends DOMSerializer {
    serializeFragment(
      fragment: Fragment,
      options: { document?: Document } = {},
      target?: HTMLElement | DocumentFragment,
    ) {
      const out = base.serializeFragment(fragment, options, target);
      const token = lastToken;
      lastToken = null;
      if (token) {
        const marker = (options.document ?? document).createElement('span');
        marker.setAttribute(TOKEN_ATTR, token);
        out.appendChild(marker);
      }
      return out;
    }
  })(base.nodes, base.marks);
}

/** The slice a pasted HTML names, when this window copied it and this editor can hold it. */
export function copiedSlice(html: string, schema: Schema): Slice | null {
  const token = TOKEN_IN_HTML.exec(html)?.[1];
  const json = token ? copies.get(token) : undefined;
  if (!json) return null;
  try {
    return Slice.fromJSON(schema, json);
  } catch {
    // Copied on another page, whose stand-in types this editor lacks: they come as kept content.
  }
  try {
    const blocks = keepUnknown({ type: 'doc', content: json.content ?? [] }, schema);
    return Slice.fromJSON(schema, { ...json, content: blocks.content });
  } catch {
    return null;
  }
}

/** The token of the HTML being pasted: set only where the paste reads its HTML, not as plain text. */
let pastedToken: string | null = null;

function pasteCopied(view: EditorView, event: ClipboardEvent): boolean {
  const token = pastedToken;
  pastedToken = null;
  const html = event.clipboardData?.getData('text/html') ?? '';
  if (!token || TOKEN_IN_HTML.exec(html)?.[1] !== token) return false;
  const slice = copiedSlice(html, view.state.schema);
  if (!slice) return false;
  event.preventDefault();
  view.dispatch(
    view.state.tr.replaceSelection(slice).scrollIntoView().setMeta('paste', true).setMeta('uiEvent', 'paste'),
  );
  return true;
}

export const CopiedSlices = Extension.create({
  name: 'copiedSlices',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('copiedSlices'),
        props: {
          transformCopied: (slice) => {
            remember(slice);
            return slice;
          },
          clipboardSerializer: taggingSerializer(this.editor.schema),
          // A paste as plain text (Ctrl+Shift+V) never reads the HTML, and so takes no copy back.
          transformPastedHTML: (html) => {
            pastedToken = TOKEN_IN_HTML.exec(html)?.[1] ?? null;
            return html;
          },
          handlePaste: (view, event) => pasteCopied(view, event),
        },
      }),
    ];
  },
});
