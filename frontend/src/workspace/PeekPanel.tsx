// A page shown over the current screen from the right edge; edits are saved 600 ms after the last
// one, and whatever is still waiting goes out when the panel closes.
import { useQuery } from '@tanstack/react-query';
import { Database, Maximize2, X } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { queryKeys } from '../app/queryClient';
import { apiClient } from '../api/client';
import { onWindowEvent } from '../app/windowEvents';
import { IconPicker } from '../components/iconPicker/IconPicker';
import { TitleField } from '../components/TitleField';
import { Editor } from '../editor/Editor';
import { useLayoutStore } from '../stores/layoutStore';
import { editedAgo } from './layoutRules';
import { popoverOpen, useShortcut } from './shortcutDispatcher';
import { usePeekSave } from './usePeekSave';

export { PEEK_SAVE_DELAY_MS } from './usePeekSave';
const SLIDE_MS = 200;

export function PeekPanel() {
  const pageId = useLayoutStore((s) => s.peekPageId);
  const openPeek = useLayoutStore((s) => s.openPeek);
  const closePeek = useLayoutStore((s) => s.closePeek);
  const [closing, setClosing] = useState(false);
  const [entered, setEntered] = useState(false);

  useEffect(() => onWindowEvent('peek-page', (d) => d?.pageId && openPeek(d.pageId)), [openPeek]);

  const close = useCallback(() => {
    setClosing(true);
    setTimeout(() => {
      setClosing(false);
      closePeek();
    }, SLIDE_MS);
  }, [closePeek]);

  // A pop-up open in the panel's page takes Escape first.
  useShortcut(
    'closePeek',
    () => {
      if (popoverOpen()) return false;
      close();
    },
    !!pageId,
  );
  useEffect(() => {
    if (!pageId) {
      setEntered(false);
      return;
    }
    const frame = requestAnimationFrame(() => setEntered(true));
    const onPop = () => closePeek();
    window.addEventListener('popstate', onPop);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('popstate', onPop);
    };
  }, [pageId, close, closePeek]);

  if (!pageId) return null;
  const shown = entered && !closing;
  return (
    <>
      <div
        className={`fixed inset-0 z-40 bg-black/25 transition-opacity duration-200 ${shown ? 'opacity-100' : 'opacity-0'}`}
        onClick={close}
        data-testid="peek-backdrop"
      />
      <aside
        className={`fixed inset-y-0 right-0 z-50 flex w-[55vw] min-w-[480px] flex-col bg-white shadow-modal transition-transform duration-200 ease-out ${shown ? 'translate-x-0' : 'translate-x-full'}`}
        data-testid="peek-panel"
      >
        <PeekContent key={pageId} pageId={pageId} onClose={close} />
      </aside>
    </>
  );
}

function PeekContent({ pageId, onClose }: { pageId: string; onClose(): void }) {
  const navigate = useNavigate();
  const closePeek = useLayoutStore((s) => s.closePeek);
  const page = useQuery({ queryKey: queryKeys.page(pageId), queryFn: () => apiClient.getPage(pageId) });
  const editable = !!page.data && !page.data.locked_by;
  const { status, change, changeContent, content } = usePeekSave(pageId, page.data, editable);

  const data = page.data;
  const openFull = () => {
    navigate(`/app/page/${pageId}`);
    closePeek();
  };
  const age = status === 'idle' && data?.updated_at ? editedAgo(data.updated_at) : null;
  return (
    <>
      <header className="flex h-11 shrink-0 items-center gap-2 border-b border-ink-100 px-3 text-xs text-ink-500">
        {status === 'saving' && <span data-testid="peek-status">Saving…</span>}
        {status === 'saved' && (
          <span className="flex items-center gap-1" data-testid="peek-status">
            <span className="h-1.5 w-1.5 rounded-full bg-green-500" />
            Saved
          </span>
        )}
        {age && <span>{age}</span>}
        <span className="flex-1" />
        <button
          type="button"
          title="Open as full page"
          onClick={openFull}
          className="flex items-center gap-1 rounded px-2 py-1 hover:bg-ink-100"
        >
          <Maximize2 size={13} />
          Open full page
        </button>
        <button
          type="button"
          title="Close (Escape)"
          aria-label="Close (Escape)"
          onClick={onClose}
          className="rounded p-1 hover:bg-ink-100"
        >
          <X size={15} />
        </button>
      </header>
      <div className="custom-scroll min-h-0 flex-1 overflow-y-auto px-10 py-8">
        {page.isLoading ? (
          <div className="animate-pulse" data-testid="peek-skeleton">
            <div className="h-12 w-12 rounded-lg bg-ink-100" />
            <div className="mt-4 h-8 w-2/3 rounded bg-ink-100" />
            <div className="my-5 h-px bg-ink-100" />
            {[80, 60, 90, 50].map((w) => (
              <div key={w} className="mb-3 h-3 rounded bg-ink-100" style={{ width: `${w}%` }} />
            ))}
          </div>
        ) : !data ? (
          <div className="py-16 text-center">
            <div className="text-3xl">🔍</div>
            <p className="mt-3 font-medium text-ink-800">Page not found</p>
            <p className="mt-1 text-sm text-ink-500">This page may have been deleted or moved.</p>
          </div>
        ) : data.page_type === 'database' ? (
          <div className="py-10 text-center">
            <Database size={36} className="mx-auto text-ink-300" />
            <h1 className="mt-3 text-xl font-semibold text-ink-900">{data.title || 'Untitled Database'}</h1>
            <p className="mt-1 text-sm text-ink-500">Database pages are best viewed in full-page mode.</p>
            <button
              type="button"
              onClick={openFull}
              className="mt-4 rounded-lg bg-indigo-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-indigo-700"
            >
              Open full page
            </button>
          </div>
        ) : (
          <div>
            <IconPicker current={data.icon} size="sm" editable={editable} onSelect={(icon) => change({ icon })} />
            {editable ? (
              <TitleField
                value={data.title}
                placeholder="Untitled"
                onChange={(title) => change({ title })}
                className="mt-3 text-3xl font-bold text-ink-900 placeholder:text-ink-300"
                testId="peek-title"
              />
            ) : (
              <h1 className="mt-3 text-3xl font-bold text-ink-900 [overflow-wrap:anywhere]">
                {data.title || 'Untitled'}
              </h1>
            )}
            <hr className="my-5 border-ink-100" />
            <div data-testid="peek-editor" data-editable={editable ? 'true' : 'false'} className="min-h-[200px]">
              <Editor initialContent={content} onUpdate={changeContent} currentPageId={pageId} editable={editable} />
            </div>
          </div>
        )}
      </div>
    </>
  );
}
