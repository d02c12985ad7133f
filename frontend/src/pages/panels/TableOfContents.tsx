// The headings of the open document, followed at every editor update; a click moves there.
import { useEffect, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { tocEntries, tocIndentPx, type TocEntry } from './panelRules';

export default function TableOfContents({ editor }: { editor: Editor | null }) {
  const [entries, setEntries] = useState<TocEntry[]>([]);
  useEffect(() => {
    if (!editor || editor.isDestroyed) {
      setEntries([]);
      return;
    }
    const read = () => setEntries(tocEntries(editor.state.doc));
    read();
    editor.on('update', read);
    return () => {
      editor.off('update', read);
    };
  }, [editor]);
  if (!editor || entries.length === 0) return null;

  const go = (entry: TocEntry) => {
    editor
      .chain()
      .focus()
      .setTextSelection(entry.pos + 1)
      .run();
    const dom = editor.view.nodeDOM(entry.pos);
    if (dom instanceof HTMLElement) dom.scrollIntoView({ behavior: 'smooth', block: 'start' });
  };

  return (
    <nav data-testid="toc">
      <div className="mb-2 text-xs font-semibold uppercase tracking-wide text-ink-400">Contents</div>
      <ul>
        {entries.map((entry) => (
          <li key={entry.pos}>
            <button
              type="button"
              className="block w-full truncate rounded px-1 py-0.5 text-left text-sm text-ink-600 hover:bg-ink-100"
              style={{ paddingLeft: tocIndentPx(entry.level) }}
              title={entry.text}
              onClick={() => go(entry)}
              data-testid="toc-entry"
              data-level={entry.level}
            >
              {entry.text}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}
