// The cover image of a document page, with change and remove on hover while editable.
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { SCREEN_ONLY } from '../components/screenOnly';

export function PageCover({
  url,
  editable,
  onUpload,
  onRemove,
}: {
  url: string;
  editable: boolean;
  onUpload(file: File): void;
  onRemove(): void;
}) {
  const { t } = useTranslation('editor');
  const input = useRef<HTMLInputElement>(null);
  return (
    <div className="group relative h-48 w-full overflow-hidden bg-ink-100" data-testid="page-cover">
      <img src={url} alt="" className="h-full w-full object-cover" />
      {editable && (
        <div className="absolute bottom-3 right-4 hidden gap-1 group-hover:flex" {...SCREEN_ONLY}>
          <button
            type="button"
            className="rounded bg-white/90 px-2 py-1 text-xs text-ink-700 shadow-soft hover:bg-white"
            onClick={() => input.current?.click()}
          >
            {t('pageView.changeCover')}
          </button>
          <button
            type="button"
            className="rounded bg-white/90 px-2 py-1 text-xs text-ink-700 shadow-soft hover:bg-white"
            onClick={onRemove}
            data-testid="remove-cover"
          >
            {t('pageView.removeCover')}
          </button>
        </div>
      )}
      <CoverInput inputRef={input} onFile={onUpload} />
    </div>
  );
}

export function CoverInput({
  inputRef,
  onFile,
}: {
  inputRef: React.RefObject<HTMLInputElement>;
  onFile(file: File): void;
}) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept="image/*"
      className="hidden"
      data-testid="cover-input"
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = '';
        if (file && file.type.startsWith('image/')) onFile(file);
      }}
    />
  );
}
