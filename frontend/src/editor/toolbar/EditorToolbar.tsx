// The sticky formatting toolbar above the editor content, drawn from the toolbar table.
import { Fragment, useEffect, useRef, useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { useEditorState } from '@tiptap/react';
import { SCREEN_ONLY } from '../../components/screenOnly';
import {
  Bold,
  Code,
  Heading1,
  Heading2,
  Heading3,
  Highlighter,
  Italic,
  List,
  ListOrdered,
  ListTodo,
  Minus,
  Quote,
  SquareCode,
  Strikethrough,
  Table,
  Underline,
} from 'lucide-react';
import {
  HIGHLIGHT_COLORS,
  HIGHLIGHT_TITLE,
  TEXT_COLORS,
  TOOLBAR,
  sameToolbarState,
  setHighlight,
  setTextColor,
  toolbarState,
  type ToolbarIcon,
} from './toolbarItems';

const ICONS: Record<ToolbarIcon, ReactNode> = {
  bold: <Bold size={16} />,
  italic: <Italic size={16} />,
  underline: <Underline size={16} />,
  strike: <Strikethrough size={16} />,
  code: <Code size={16} />,
  h1: <Heading1 size={16} />,
  h2: <Heading2 size={16} />,
  h3: <Heading3 size={16} />,
  bulletList: <List size={16} />,
  orderedList: <ListOrdered size={16} />,
  taskList: <ListTodo size={16} />,
  blockquote: <Quote size={16} />,
  codeBlock: <SquareCode size={16} />,
  table: <Table size={16} />,
  divider: <Minus size={16} />,
};

type OpenMenu = 'textColor' | 'highlight' | null;
const NEAR_BLACK = '#1f2937';

export function EditorToolbar({ editor, fullWidth }: { editor: Editor; fullWidth: boolean }) {
  const state = useEditorState({
    editor,
    selector: ({ editor: e }) => toolbarState(e),
    equalityFn: (a, b) => !!a && !!b && sameToolbarState(a, b),
  });
  const [open, setOpen] = useState<OpenMenu>(null);
  const bar = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (!(e.target instanceof Node) || !bar.current?.querySelector('[data-open-menu]')?.contains(e.target))
        setOpen(null);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [open]);

  const focus = () => editor.chain().focus();
  let buttonIndex = 0;
  return (
    <div
      ref={bar}
      className={`editor-toolbar ${fullWidth ? 'sm:px-8' : ''}`}
      data-testid="editor-toolbar"
      {...SCREEN_ONLY}
      onMouseDown={(e) => e.target === e.currentTarget && e.preventDefault()}
    >
      {TOOLBAR.map((entry, i) => {
        if (entry.kind === 'separator') return <span key={i} className="editor-toolbar-separator" />;
        if (entry.kind === 'button') {
          const active = state.active[buttonIndex++] ?? false;
          return (
            <button
              key={entry.id}
              type="button"
              title={entry.title}
              data-toolbar={entry.id}
              className={`editor-toolbar-button ${active ? 'is-active' : ''}`}
              aria-pressed={active}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => entry.run(focus()).run()}
            >
              {ICONS[entry.id]}
            </button>
          );
        }
        const isText = entry.kind === 'textColor';
        const menuOpen = open === entry.kind;
        const active = menuOpen || (isText ? state.color !== null : state.highlighted);
        return (
          <Fragment key={entry.kind}>
            <span className="editor-toolbar-menu" {...(menuOpen ? { 'data-open-menu': '' } : {})}>
              <button
                type="button"
                title={isText ? 'Text color' : HIGHLIGHT_TITLE}
                data-toolbar={entry.kind}
                className={`editor-toolbar-button ${active ? 'is-active' : ''}`}
                aria-pressed={active}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  editor.commands.focus();
                  setOpen(menuOpen ? null : entry.kind);
                }}
              >
                {isText ? (
                  <span className="editor-toolbar-color">
                    <span style={{ fontWeight: 700, color: state.color ?? 'currentColor' }}>A</span>
                    <span
                      className="editor-toolbar-color-bar"
                      style={state.color ? { background: state.color } : { border: '1px dashed currentColor' }}
                    />
                  </span>
                ) : (
                  <Highlighter size={16} color={state.highlight ?? 'currentColor'} />
                )}
              </button>
              {menuOpen && (
                <div
                  className="editor-color-menu"
                  data-testid={isText ? 'text-color-menu' : 'highlight-menu'}
                  onMouseDown={(e) => e.preventDefault()}
                >
                  <div className="editor-color-menu-heading">{isText ? 'Text Color' : 'Highlight'}</div>
                  {(isText ? TEXT_COLORS : HIGHLIGHT_COLORS).map((c) => (
                    <button
                      key={c.label}
                      type="button"
                      className="editor-color-menu-item"
                      onClick={() => {
                        (isText ? setTextColor : setHighlight)(focus(), c.value).run();
                        setOpen(null);
                      }}
                    >
                      <span
                        className="editor-color-swatch"
                        style={{ background: c.value ?? (isText ? NEAR_BLACK : 'transparent') }}
                      />
                      {c.label}
                    </button>
                  ))}
                </div>
              )}
            </span>
          </Fragment>
        );
      })}
    </div>
  );
}
