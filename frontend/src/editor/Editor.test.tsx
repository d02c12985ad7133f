import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router-dom';
import type { Editor as TiptapEditor, JSONContent } from '@tiptap/react';
import { Editor, type EditorProps } from './Editor';
import { EVERYTHING } from './fixtures';
import { canonicalJson } from './documentRules';
import { documentJson } from './documentJson';
import { apiClient, type FileRecord, type Workspace } from '../api';
import { useWorkspaceStore } from '../stores';
import { sendWindowEvent } from '../app/windowEvents';
import { setCurrentEditor } from './currentEditor';
import { pickFile } from './filePick';

vi.mock('./filePick', () => ({ pickFile: vi.fn() }));

const frame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));

function mount(props: Partial<EditorProps>) {
  let editor: TiptapEditor | null = null;
  const onUpdate = vi.fn();
  const all: EditorProps = {
    initialContent: EVERYTHING,
    currentPageId: 'page-1',
    onUpdate,
    onEditorReady: (e) => (editor = e),
    ...props,
  };
  const client = new QueryClient();
  const tree = (p: EditorProps) => (
    <QueryClientProvider client={client}>
      <MemoryRouter>
        <Editor {...p} />
      </MemoryRouter>
    </QueryClientProvider>
  );
  const view = render(tree(all));
  return {
    onUpdate,
    editor: () => editor as TiptapEditor | null,
    rerender: (next: Partial<EditorProps>) => view.rerender(tree({ ...all, ...next })),
  };
}

describe('Editor', { timeout: 30_000 }, () => {
  const sockets = vi.fn();
  const idbOpen = vi.fn();

  beforeEach(() => {
    localStorage.clear();
    sockets.mockClear();
    idbOpen.mockClear();
    vi.stubGlobal(
      'WebSocket',
      class {
        constructor() {
          sockets();
          throw new Error('no sockets in this test');
        }
      },
    );
    vi.stubGlobal('indexedDB', { open: idbOpen });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('signed out: loads the stored document unchanged without reporting it, and reports the first keystroke', async () => {
    const m = mount({});
    await frame();
    await frame();
    const editor = m.editor()!;
    expect(editor.getJSON()).toEqual(EVERYTHING);
    expect(m.onUpdate).not.toHaveBeenCalled();
    act(() => void editor.chain().focus('start').insertContent('x').run());
    expect(m.onUpdate).toHaveBeenCalledTimes(1);
    expect(JSON.stringify(m.onUpdate.mock.calls[0][0])).toContain('xTitle');
    expect(sockets).not.toHaveBeenCalled();
    // Undo history is on without collaboration.
    act(() => void editor.commands.undo());
    expect(editor.getJSON()).toEqual(EVERYTHING);
  });

  it('read-only with a token: no socket, no IndexedDB, and follows stored content by structure', async () => {
    localStorage.setItem('qv_access_token', 'token');
    const m = mount({ editable: false });
    await frame();
    const editor = m.editor()!;
    expect(editor.isEditable).toBe(false);
    expect(sockets).not.toHaveBeenCalled();
    expect(idbOpen).not.toHaveBeenCalled();

    // The same document with keys sorted (as the local cache writes it) changes nothing.
    const setContent = vi.spyOn(editor.commands, 'setContent');
    m.rerender({ editable: false, initialContent: JSON.parse(canonicalJson(EVERYTHING)) as JSONContent });
    expect(setContent).not.toHaveBeenCalled();

    const next: JSONContent = {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'newer' }] }],
    };
    m.rerender({ editable: false, initialContent: next });
    await frame();
    expect(m.editor()!.getJSON()).toEqual(next);
    expect(m.onUpdate).not.toHaveBeenCalled();
  });

  // Stored content written by a newer client, another tool or the REST API, on the paths that read
  // it as JSON (signed out, no collaboration): nothing of it is dropped on the way in or out.
  const p = (attrs: Record<string, unknown> | null, ...content: JSONContent[]): JSONContent => ({
    type: 'paragraph',
    ...(attrs ? { attrs } : {}),
    ...(content.length ? { content } : {}),
  });
  const t = (text: string, marks?: JSONContent['marks']): JSONContent => ({
    type: 'text',
    text,
    ...(marks ? { marks } : {}),
  });
  const NEWER: [string, JSONContent[]][] = [
    ['node attributes', [p({ textAlign: 'center', blockId: 'b1' }, t('centred')), p({ blockId: 'b2' })]],
    ['mark attributes', [p(null, t('heavy', [{ type: 'bold', attrs: { weight: 700 } }]), t(' plain'))]],
    [
      'attributes of an inline node',
      [p(null, { type: 'userMention', attrs: { userId: 'u1', userName: 'Ann', email: 'ann@example.org' } })],
    ],
    [
      'unknown blocks around known ones with attributes of their own',
      [
        {
          type: 'kanbanBoard',
          attrs: { boardId: 'k1' },
          content: [{ type: 'lane', attrs: { title: 'Doing' }, content: [p({ blockId: 'c1' }, t('card'))] }],
        },
        p(null, t('after', [{ type: 'spoiler', attrs: { level: 2 } }])),
      ],
    ],
  ];
  const doc = (content: JSONContent[]): JSONContent => ({ type: 'doc', content });
  const ADDED = p(null, t('added'));
  const texts = (content: JSONContent[]): string[] =>
    content.flatMap((node) => (node.text ? [node.text] : texts(node.content ?? [])));

  it.each(NEWER)('signed out: %s are shown, kept through an edit and reported whole', async (_, content) => {
    const m = mount({ initialContent: doc(content) });
    await frame();
    await frame();
    const editor = m.editor()!;
    expect(documentJson(editor.state.doc)).toEqual(doc(content));
    for (const text of texts(content)) expect(editor.view.dom.textContent).toContain(text);
    act(() => void editor.commands.insertContentAt(editor.state.doc.content.size, ADDED));
    expect(m.onUpdate).toHaveBeenLastCalledWith(doc([...content, ADDED]));
  });

  it.each(NEWER)('read-only: %s arriving in newer stored content are followed whole', async (_, content) => {
    localStorage.setItem('qv_access_token', 'token');
    const m = mount({ editable: false });
    await frame();
    m.rerender({ editable: false, initialContent: doc(content) });
    await frame();
    await frame();
    expect(documentJson(m.editor()!.state.doc)).toEqual(doc(content));
    expect(m.onUpdate).not.toHaveBeenCalled();
  });

  it('swallows drops that carry no files', async () => {
    const m = mount({});
    await frame();
    const editor = m.editor()!;
    const handled = editor.view.someProp('handleDrop', (f) =>
      f(editor.view, new Event('drop') as DragEvent, editor.state.doc.slice(0), false),
    );
    expect(handled).toBe(true);
  });
});

describe('which changes count as made here', { timeout: 30_000 }, () => {
  it('typing and undo do, changes arriving through the shared document and the seed do not', async () => {
    const { Editor: CoreEditor } = await import('@tiptap/core');
    const Collaboration = (await import('@tiptap/extension-collaboration')).default;
    const Y = await import('yjs');
    const { documentExtensions, COLLAB_FIELD } = await import('./extensions');
    const { seedIfEmpty } = await import('./seed');
    const { isLocalChange } = await import('./Editor');
    const doc = new Y.Doc();
    const seen: boolean[] = [];
    const editor = new CoreEditor({
      extensions: [...documentExtensions(false), Collaboration.configure({ document: doc, field: COLLAB_FIELD })],
      onUpdate: ({ transaction }) => seen.push(isLocalChange(transaction)),
    });
    seedIfEmpty(doc, editor.schema, {
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'seed' }] }],
    });
    expect(seen).toEqual([false]);
    editor.chain().focus('end').insertContent('!').run();
    expect(seen.at(-1)).toBe(true);
    const remote = new Y.Doc();
    Y.applyUpdate(remote, Y.encodeStateAsUpdate(doc));
    remote.getXmlFragment(COLLAB_FIELD).insert(0, [new Y.XmlElement('horizontalRule')]);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(remote));
    expect(seen.at(-1)).toBe(false);
    expect(editor.getJSON().content?.[0].type).toBe('horizontalRule');
    editor.commands.undo();
    expect(seen.at(-1)).toBe(true);
    expect(editor.state.doc.textContent).toBe('seed');
    editor.destroy();
  });
});

// The editor is rebuilt when content with names it has no types for arrives (here newer stored
// content, as on the paths without collaboration); a file chosen or uploading meanwhile goes into
// the new editor, which has the old one's caret.
describe('a file picked while the editor is rebuilt', { timeout: 30_000 }, () => {
  const deferred = <T,>() => {
    let resolve!: (value: T) => void;
    const promise = new Promise<T>((r) => (resolve = r));
    return { promise, resolve };
  };
  const IMAGE = new File(['png'], 'shot.png', { type: 'image/png' });
  const RECORD: FileRecord = {
    id: 'f1',
    filename: 'shot.png',
    content_type: 'image/png',
    size_bytes: 3,
    url: '/files/f1',
    created_at: '',
  };
  const NEWER: JSONContent = {
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'text' }] },
      { type: 'kanbanBoard', attrs: { boardId: 'k1' } },
    ],
  };

  afterEach(() => {
    cleanup();
    setCurrentEditor(null);
    useWorkspaceStore.setState({ current: null });
    vi.restoreAllMocks();
  });

  it.each(['while the chooser is open', 'while the upload runs'] as const)(
    '%s: the image is inserted into the rebuilt editor',
    async (when) => {
      useWorkspaceStore.setState({ current: { id: 'ws-1' } as Workspace });
      const chosen = deferred<File | null>();
      const uploaded = deferred<FileRecord>();
      vi.mocked(pickFile).mockReturnValue(chosen.promise);
      vi.spyOn(apiClient, 'uploadFile').mockReturnValue(uploaded.promise);
      const m = mount({ initialContent: EVERYTHING });
      await frame();
      const first = m.editor()!;
      setCurrentEditor(first);
      act(() => sendWindowEvent('open-media-picker', { type: 'image' }));
      expect(pickFile).toHaveBeenCalledWith('image/*');
      if (when === 'while the upload runs') await act(async () => chosen.resolve(IMAGE));

      m.rerender({ initialContent: NEWER });
      await frame();
      const rebuilt = m.editor()!;
      expect(rebuilt).not.toBe(first);
      expect(first.isDestroyed).toBe(true);

      await act(async () => {
        chosen.resolve(IMAGE);
        uploaded.resolve(RECORD);
        await uploaded.promise;
      });
      await frame();
      const images = rebuilt.getJSON().content?.filter((n) => n.type === 'image') ?? [];
      expect(images).toEqual([expect.objectContaining({ attrs: expect.objectContaining({ src: '/files/f1' }) })]);
    },
  );

  // (jsdom gives no focus to an editable element: the focus is followed in the browser suite.)
  it('the rebuilt editor keeps the caret: a file picked then lands where the caret was', async () => {
    useWorkspaceStore.setState({ current: { id: 'ws-1' } as Workspace });
    vi.mocked(pickFile).mockResolvedValue(IMAGE);
    vi.spyOn(apiClient, 'uploadFile').mockResolvedValue(RECORD);
    const para = (t: string): JSONContent => ({ type: 'paragraph', content: [{ type: 'text', text: t }] });
    const m = mount({ initialContent: { type: 'doc', content: [para('first'), para('second')] } });
    await frame();
    const first = m.editor()!;
    const caret = first.state.doc.child(0).nodeSize + 1 + 'sec'.length;
    act(() => void first.chain().focus().setTextSelection(caret).run());

    m.rerender({ initialContent: { type: 'doc', content: [para('first'), para('second'), NEWER.content![1]!] } });
    await frame();
    const rebuilt = m.editor()!;
    expect(rebuilt).not.toBe(first);
    expect(rebuilt.state.selection.from).toBe(caret);

    setCurrentEditor(rebuilt);
    await act(async () => {
      sendWindowEvent('open-media-picker', { type: 'image' });
      await vi.mocked(pickFile).mock.results.at(-1)?.value;
    });
    await frame();
    await frame();
    const types = rebuilt.getJSON().content?.map((n) => n.type);
    expect(types?.indexOf('image')).toBeGreaterThan(0);
    expect(rebuilt.getJSON().content?.[0]).toEqual(para('first'));
  });
});
