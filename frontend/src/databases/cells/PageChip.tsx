// One linked page in a page cell; a click opens it in the peek panel.
import { FileText } from 'lucide-react';
import { pageChipText } from './pageLinks';
import { usePageLoad } from './usePageLoad';

export function PageChip({ pageId }: { pageId: string }) {
  const state = usePageLoad(pageId);
  const text = pageChipText(state);
  const page = state.status === 'success' ? state.page : undefined;
  return (
    <button
      type="button"
      title={page ? text : undefined}
      className={`inline-flex max-w-[180px] items-center gap-1 rounded bg-ink-100 px-1.5 py-0.5 text-xs hover:bg-ink-150 ${state.status === 'error' ? 'italic text-ink-500' : 'text-ink-700'}`}
      onClick={(e) => {
        e.stopPropagation();
        window.dispatchEvent(new CustomEvent('peek-page', { detail: { pageId } }));
      }}
    >
      {page?.icon ? (
        <span className="shrink-0">{page.icon}</span>
      ) : (
        <FileText size={12} className="shrink-0" aria-hidden="true" />
      )}
      <span className="truncate">{text}</span>
    </button>
  );
}
