// Favourite pages, reorderable by dragging one onto another.
import { useQueryClient } from '@tanstack/react-query';
import { ChevronRight, FileText, GripVertical, X } from 'lucide-react';
import { useState, type DragEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { apiClient } from '../api/client';
import type { Favorite } from '../api/types';
import { queryKeys } from '../app/queryClient';
import { reorderList } from './dropRules';

const FAVORITE_DRAG = 'favoriteid';

/** The order chosen on this device, by page id; the service keeps no favourite order. */
const ORDER_KEY = 'ombry-favorite-order';

export function orderFavorites(list: Favorite[]): Favorite[] {
  let order: string[] = [];
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(ORDER_KEY) ?? '[]');
    if (Array.isArray(parsed)) order = parsed.filter((x): x is string => typeof x === 'string');
  } catch {
    order = [];
  }
  const rank = (f: Favorite) => {
    const i = order.indexOf(f.page_id);
    return i < 0 ? Number.MAX_SAFE_INTEGER : i;
  };
  return [...list].sort((a, b) => rank(a) - rank(b) || a.position - b.position);
}

function storeOrder(list: Favorite[]): void {
  try {
    localStorage.setItem(ORDER_KEY, JSON.stringify(list.map((f) => f.page_id)));
  } catch {
    // The order is a convenience of this device.
  }
}

export function FavoritesSection({ favorites }: { favorites: Favorite[] }) {
  const { t } = useTranslation('sidebar');
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [open, setOpen] = useState(true);
  const [over, setOver] = useState<string | null>(null);
  if (favorites.length === 0) return null;

  const drop = (e: DragEvent, target: Favorite) => {
    e.preventDefault();
    setOver(null);
    const dragged = e.dataTransfer.getData(FAVORITE_DRAG);
    if (!dragged) return;
    const next = reorderList(favorites, dragged, target.id);
    qc.setQueryData(queryKeys.favorites(), next);
    storeOrder(next);
  };

  return (
    <div className="mb-2" data-testid="favorites">
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center gap-1 px-2 py-1 text-xs font-medium text-ink-400 hover:text-ink-600"
      >
        <ChevronRight size={12} className={`transition-transform ${open ? 'rotate-90' : ''}`} />
        {t('favorites')}
      </button>
      {open &&
        favorites.map((f) => (
          <div
            key={f.id}
            draggable
            onDragStart={(e) => {
              e.dataTransfer.setData(FAVORITE_DRAG, f.id);
              e.dataTransfer.effectAllowed = 'move';
            }}
            onDragOver={(e) => {
              if (!e.dataTransfer.types.includes(FAVORITE_DRAG)) return;
              e.preventDefault();
              setOver(f.id);
            }}
            onDragLeave={() => setOver(null)}
            onDrop={(e) => drop(e, f)}
            onClick={() => navigate(`/app/page/${f.page_id}`)}
            className="group relative flex h-7 cursor-pointer items-center gap-1 rounded-md pl-2 pr-1 text-sm text-ink-700 hover:bg-ink-100"
            data-testid="favorite-row"
          >
            {over === f.id && (
              <span className="pointer-events-none absolute inset-x-1 top-0 h-0.5 rounded bg-indigo-500" />
            )}
            <GripVertical size={12} className="cursor-grab text-ink-300 opacity-0 group-hover:opacity-100" />
            <span className="flex w-5 justify-center">
              {f.page_icon || <FileText size={14} className="text-ink-400" />}
            </span>
            <span className="min-w-0 flex-1 truncate">{f.page_title || t('untitled')}</span>
            <button
              type="button"
              title={t('removeFromFavorites')}
              aria-label={t('removeFromFavorites')}
              onClick={(e) => {
                e.stopPropagation();
                void apiClient
                  .removeFavorite(f.page_id)
                  .catch((error: unknown) => console.error('remove favorite', error))
                  .finally(() => qc.invalidateQueries({ queryKey: queryKeys.favorites() }));
              }}
              className="rounded p-0.5 text-ink-400 opacity-0 hover:bg-ink-200 group-hover:opacity-100"
            >
              <X size={12} />
            </button>
          </div>
        ))}
    </div>
  );
}
