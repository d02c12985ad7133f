// Mounts the editor with its menus on a 2,000-block shared document and records, per key press,
// the time until the "/" menu shows the new state on screen.
import { Editor, type JSONContent } from '@tiptap/core';
import Collaboration from '@tiptap/extension-collaboration';
import * as Y from 'yjs';
import { COLLAB_FIELD, documentExtensions } from '../src/editor/extensions';
import { seedIfEmpty } from '../src/editor/seed';
import { SlashCommands } from '../src/editor/menus/slashCommands';
import { createMentions } from '../src/editor/menus/mentions';
import '../src/editor/editor.css';
import '../src/editor/surface.css';

declare global {
  interface Window {
    menuSamples: number[];
    menuReady: boolean;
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
      ],
    });
}
blocks.splice(1000, 0, { type: 'paragraph' });

const doc = new Y.Doc();
const element = document.getElementById('editor') as HTMLElement;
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
seedIfEmpty(doc, editor.schema, { type: 'doc', content: blocks });

window.menuSamples = [];
let pressedAt: number | null = null;
element.addEventListener('keydown', () => (pressedAt = performance.now()), true);
new MutationObserver(() => {
  if (pressedAt === null || !document.querySelector('.slash-menu')) return;
  const start = pressedAt;
  pressedAt = null;
  requestAnimationFrame(() => setTimeout(() => window.menuSamples.push(performance.now() - start), 0));
}).observe(document.body, { subtree: true, childList: true });

let emptyAt = 0;
editor.state.doc.forEach((node, offset) => {
  if (!emptyAt && node.type.name === 'paragraph' && node.content.size === 0) emptyAt = offset + 1;
});
editor.commands.focus(emptyAt);
window.menuReady = true;
