// Pages other people shared with the user.
import { ChevronRight, FileText } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import type { Page } from '../api/types';

export function SharedSection({ pages }: { pages: Page[] }) {
  const { t } = useTranslation('sidebar');
  const navigate = useNavigate();
  const [open, setOpen] = useState(true);
  if (pages.length === 0) return null;
  return (
    <div className="mt-2" data-testid="shared-with-me">
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center gap-1 px-2 py-1 text-xs font-medium text-ink-400 hover:text-ink-600"
      >
        <ChevronRight size={12} className={`transition-transform ${open ? 'rotate-90' : ''}`} />
        {t('sharedWithMe')}
      </button>
      {open &&
        pages.map((p) => (
          <button
            key={p.id}
            type="button"
            onClick={() => navigate(`/app/page/${p.id}`)}
            className="flex h-7 w-full items-center gap-1 rounded-md pl-2 pr-1 text-left text-sm text-ink-700 hover:bg-ink-100"
          >
            <span className="flex w-5 justify-center">{p.icon || <FileText size={14} className="text-ink-400" />}</span>
            <span className="min-w-0 flex-1 truncate">{p.title || t('untitled')}</span>
          </button>
        ))}
    </div>
  );
}
