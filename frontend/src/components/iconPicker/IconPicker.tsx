// The page-icon picker: categories, keyword search and recently used emojis.
import { Clock, FileText } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { EMOJI_CATEGORIES, searchEmojis, type EmojiCategory } from './emojiData';
import { activeSection, scrollTopForSection } from './pickerScroll';
import { getRecentEmojis, recordRecentEmoji } from './recentEmojis';

export type IconPickerSize = 'sm' | 'md' | 'lg';

const SIZE_CLASS: Record<IconPickerSize, string> = { sm: 'text-2xl', md: 'text-3xl', lg: 'text-4xl' };

export interface IconPickerProps {
  current: string;
  onSelect(emoji: string): void;
  editable?: boolean;
  size?: IconPickerSize;
}

type Tab = 'recent' | EmojiCategory['id'];

export function IconPicker({ current, onSelect, editable = true, size = 'lg' }: IconPickerProps) {
  const { t } = useTranslation('editor');
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [active, setActive] = useState<Tab | null>(null);
  const [recent, setRecent] = useState<string[]>([]);
  const searchRef = useRef<HTMLInputElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const sections = useRef(new Map<Tab, HTMLElement>());

  useEffect(() => {
    if (!open) return;
    setRecent(getRecentEmojis());
    setSearch('');
    setActive(null);
    searchRef.current?.focus();
  }, [open]);

  if (!editable) return current ? <span className={SIZE_CLASS[size]}>{current}</span> : null;

  const choose = (emoji: string) => {
    setRecent(recordRecentEmoji(emoji));
    onSelect(emoji);
    setOpen(false);
  };

  const jump = (tab: Tab) => {
    setSearch('');
    setActive(tab);
    requestAnimationFrame(() => {
      const grid = gridRef.current;
      const section = sections.current.get(tab);
      if (grid && section) grid.scrollTo({ top: scrollTopForSection(section.offsetTop), behavior: 'smooth' });
    });
  };

  const onScroll = () => {
    const grid = gridRef.current;
    if (!grid || search.trim()) return;
    const best = activeSection(
      [...sections.current].map(([tab, el]) => [tab, el.offsetTop] as const),
      grid.scrollTop,
    );
    if (best) setActive(best);
  };

  const cell = (emoji: string, key: string) => (
    <button
      key={key}
      type="button"
      onClick={() => choose(emoji)}
      className="flex h-8 w-8 items-center justify-center rounded text-xl hover:bg-ink-100"
      data-testid="emoji"
    >
      {emoji}
    </button>
  );
  const register = (tab: Tab) => (el: HTMLElement | null) => {
    if (el) sections.current.set(tab, el);
    else sections.current.delete(tab);
  };
  const found = search.trim() ? searchEmojis(search) : null;

  return (
    <div className="relative inline-block">
      <button
        type="button"
        title={current ? t('iconPicker.changeIcon') : t('iconPicker.addIcon')}
        onClick={() => setOpen((o) => !o)}
        className={`${SIZE_CLASS[size]} flex items-center justify-center rounded-lg leading-none hover:bg-ink-100`}
        data-testid="icon-picker-trigger"
      >
        {current || <FileText className="h-[1em] w-[1em] text-ink-300" />}
      </button>
      {open && (
        <>
          <div
            className="fixed inset-0 z-40"
            onClick={(e) => {
              e.stopPropagation();
              setOpen(false);
            }}
            data-testid="icon-picker-layer"
          />
          <div
            className="absolute left-0 top-full z-50 mt-1 w-[320px] rounded-xl border border-ink-150 bg-white shadow-elevated"
            data-testid="icon-picker"
          >
            <div className="flex items-center gap-2 border-b border-ink-100 p-2">
              <input
                ref={searchRef}
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                placeholder={t('iconPicker.search')}
                className="min-w-0 flex-1 rounded-md border border-ink-200 px-2 py-1 text-sm outline-none focus:border-indigo-400"
              />
              {current && (
                <button
                  type="button"
                  onClick={() => {
                    onSelect('');
                    setOpen(false);
                  }}
                  className="shrink-0 rounded px-2 py-1 text-xs text-ink-500 hover:bg-ink-100"
                >
                  {t('iconPicker.removeIcon')}
                </button>
              )}
            </div>
            {!found && (
              <div className="flex gap-0.5 border-b border-ink-100 px-1 py-1">
                {recent.length > 0 && (
                  <button
                    type="button"
                    title={t('iconPicker.recentlyUsed')}
                    onClick={() => jump('recent')}
                    className={`flex h-7 w-7 items-center justify-center rounded ${active === 'recent' ? 'bg-ink-100' : 'hover:bg-ink-50'}`}
                  >
                    <Clock size={14} className="text-ink-500" />
                  </button>
                )}
                {EMOJI_CATEGORIES.map((c) => (
                  <button
                    key={c.id}
                    type="button"
                    title={t(`iconPicker.category.${c.id}`)}
                    onClick={() => jump(c.id)}
                    data-active={active === c.id ? 'true' : undefined}
                    className={`flex h-7 w-7 items-center justify-center rounded text-base ${active === c.id ? 'bg-ink-100' : 'hover:bg-ink-50'}`}
                  >
                    {c.icon}
                  </button>
                ))}
              </div>
            )}
            <div
              ref={gridRef}
              onScroll={onScroll}
              className="custom-scroll relative h-64 overflow-y-auto p-2"
              data-testid="emoji-grid"
            >
              {found ? (
                found.length === 0 ? (
                  <p className="py-6 text-center text-sm text-ink-400">{t('iconPicker.noResults')}</p>
                ) : (
                  <div className="grid grid-cols-8 gap-0.5">{found.map((e) => cell(e.emoji, e.emoji))}</div>
                )
              ) : (
                <>
                  {recent.length > 0 && (
                    <section ref={register('recent')} data-section="recent">
                      <h3 className="px-1 pb-1 text-xs font-medium text-ink-400">{t('iconPicker.recentlyUsed')}</h3>
                      <div className="mb-2 grid grid-cols-8 gap-0.5">{recent.map((e) => cell(e, `r-${e}`))}</div>
                    </section>
                  )}
                  {EMOJI_CATEGORIES.map((c) => (
                    <section key={c.id} ref={register(c.id)} data-section={c.id}>
                      <h3 className="px-1 pb-1 text-xs font-medium text-ink-400">{t(`iconPicker.category.${c.id}`)}</h3>
                      <div className="mb-2 grid grid-cols-8 gap-0.5">{c.emojis.map((e) => cell(e.emoji, e.emoji))}</div>
                    </section>
                  ))}
                </>
              )}
            </div>
          </div>
        </>
      )}
    </div>
  );
}
