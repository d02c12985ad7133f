// Mounts the editor on a 2,000-block document, bound to a shared document as on a live page,
// and records key-press-to-paint times.
import { Editor, type JSONContent } from '@tiptap/core';
import Collaboration from '@tiptap/extension-collaboration';
import * as Y from 'yjs';
import { COLLAB_FIELD, documentExtensions } from '../src/editor/extensions';
import { seedIfEmpty } from '../src/editor/seed';
import { SlashCommands } from '../src/editor/menus/slashCommands';
import { createMentions } from '../src/editor/menus/mentions';
import '../src/editor/editor.css';

declare global {
  interface Window {
    typingSamples: number[];
    typingReady: boolean;
  }
}

const blocks: JSONContent[] = [];
for (let i = 0; i < 2000; i++) {
  if (i % 10 === 0)
    blocks.push({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text: `Section ${i / 10}` }] });
  else if (i % 7 === 0)
    blocks.push({
      type: 'bulletList',
      content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: `Item ${i}` }] }] }],
    });
  else
    blocks.push({
      type: 'paragraph',
      content: [
        { type: 'text', text: `Paragraph ${i} with some words to make the line a realistic length for a note.` },
        { type: 'text', marks: [{ type: 'bold' }], text: ' bold' },
      ],
    });
}
const content: JSONContent = { type: 'doc', content: blocks };

const doc = new Y.Doc();
const element = document.getElementById('editor') as HTMLElement;
// The menus watch every keystroke for their trigger, so they are part of what typing costs.
const mentions = createMentions({
  pages: () => [],
  members: () => [],
  pageId: () => null,
  notify: async () => undefined,
});
const editor = new Editor({
  element,
  extensions: [
    ...documentExtensions(false),
    SlashCommands,
    mentions,
    Collaboration.configure({ document: doc, field: COLLAB_FIELD }),
  ],
});
seedIfEmpty(doc, editor.schema, content);

window.typingSamples = [];
let pressedAt: number | null = null;
element.addEventListener('keydown', () => (pressedAt = performance.now()), true);
new MutationObserver(() => {
  if (pressedAt === null) return;
  const start = pressedAt;
  pressedAt = null;
  // The frame after the change is the one that paints it.
  requestAnimationFrame(() => setTimeout(() => window.typingSamples.push(performance.now() - start), 0));
}).observe(element, { subtree: true, characterData: true, childList: true });
editor.commands.focus(Math.floor(editor.state.doc.content.size / 2));
window.typingReady = true;
