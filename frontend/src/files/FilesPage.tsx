// "My Files": the user's storage across workspaces.
import { useTranslation } from 'react-i18next';
import {
  Archive,
  ArrowDown,
  ArrowUp,
  Download,
  File,
  Film,
  Image,
  Loader2,
  Music,
  RefreshCw,
  Trash2,
  type LucideIcon,
} from 'lucide-react';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { fileKind, formatFileSize, storageBar, type FileKind, type SortColumn } from './filesRules';
import { useFiles } from './useFiles';

const KIND_ICONS: Record<FileKind, LucideIcon> = {
  image: Image,
  video: Film,
  audio: Music,
  archive: Archive,
  document: File,
};
const BAR_CLASSES = { red: 'bg-red-500', amber: 'bg-amber-500', indigo: 'bg-indigo-500' } as const;
const COLUMNS: ReadonlyArray<{ column: SortColumn; key: 'columnName' | 'columnSize' | 'columnUploaded' }> = [
  { column: 'filename', key: 'columnName' },
  { column: 'size_bytes', key: 'columnSize' },
  { column: 'created_at', key: 'columnUploaded' },
];

const uploadDate = (iso: string) =>
  new Date(iso).toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });

export default function FilesPage() {
  const { t } = useTranslation('files');
  const f = useFiles();
  const bar = f.storage ? storageBar(f.storage.used_bytes, f.storage.limit_bytes) : null;
  return (
    <div className="mx-auto max-w-5xl px-6 py-8" data-testid="files-screen">
      <header className="mb-6 flex items-end justify-between gap-4">
        <div>
          <div className="text-xs font-semibold uppercase tracking-wide text-indigo-600">{t('eyebrow')}</div>
          <h1 className="mt-1 text-2xl font-semibold text-ink-900">{t('title')}</h1>
          <p className="mt-1 text-sm text-ink-500">{t('description')}</p>
        </div>
        <button
          type="button"
          disabled={f.loading}
          onClick={() => void f.refresh()}
          data-testid="files-refresh"
          className="inline-flex items-center gap-1.5 rounded-lg border border-ink-200 bg-white px-3 py-2 text-sm text-ink-700 hover:bg-ink-50 disabled:opacity-50"
        >
          <RefreshCw size={14} className={f.loading ? 'animate-spin' : ''} />
          {t('refresh')}
        </button>
      </header>

      {f.storage && bar && (
        <section className="mb-6 rounded-xl border border-ink-150 bg-white p-5 shadow-soft" data-testid="storage-card">
          <div className="flex items-baseline justify-between">
            <h2 className="text-sm font-semibold text-ink-900">{t('storageUsage')}</h2>
            <span className="text-sm text-ink-600">
              {formatFileSize(f.storage.used_bytes)} / {formatFileSize(f.storage.limit_bytes)}
            </span>
          </div>
          <div className="mt-3 h-2 overflow-hidden rounded-full bg-ink-100">
            <div
              className={`h-full ${BAR_CLASSES[bar.colour]}`}
              data-testid="storage-bar"
              data-colour={bar.colour}
              style={{ width: `${bar.percent}%` }}
            />
          </div>
          <p className="mt-2 text-xs text-ink-500" data-testid="storage-remaining">
            {formatFileSize(bar.remainingBytes)} {t('remaining', { pct: bar.percent.toFixed(1) })}
          </p>
        </section>
      )}

      {f.loading && !f.storage ? (
        <p className="text-sm text-ink-500">{t('loading')}</p>
      ) : f.files.length === 0 ? (
        <div className="rounded-xl border border-dashed border-ink-200 p-10 text-center" data-testid="files-empty">
          <h2 className="text-sm font-semibold text-ink-800">{t('noFiles')}</h2>
          <p className="mt-1 text-xs text-ink-500">{t('noFilesDescription')}</p>
        </div>
      ) : (
        <>
          <table
            className="w-full overflow-hidden rounded-xl border border-ink-150 bg-white text-sm"
            data-testid="files-table"
          >
            <thead className="bg-ink-50 text-left text-xs uppercase tracking-wide text-ink-500">
              <tr>
                {COLUMNS.map(({ column, key }) => (
                  <th key={column} className="px-4 py-2">
                    <button
                      type="button"
                      className="inline-flex items-center gap-1"
                      data-testid={`sort-${column}`}
                      onClick={() => f.sortBy(column)}
                    >
                      {t(key)}
                      {f.sort.column === column &&
                        (f.sort.descending ? <ArrowDown size={12} /> : <ArrowUp size={12} />)}
                    </button>
                  </th>
                ))}
                <th className="px-4 py-2 text-right">{t('columnActions')}</th>
              </tr>
            </thead>
            <tbody>
              {f.files.map((file) => {
                const Icon = KIND_ICONS[fileKind(file.content_type)];
                return (
                  <tr
                    key={file.id}
                    className="border-t border-ink-100"
                    data-testid="file-row"
                    data-file={file.filename}
                  >
                    <td className="px-4 py-2">
                      <span className="flex items-center gap-2">
                        <Icon size={15} className="shrink-0 text-ink-400" />
                        <a
                          href={file.url}
                          target="_blank"
                          rel="noopener noreferrer"
                          title={file.filename}
                          className="truncate text-ink-800 hover:text-indigo-600 hover:underline"
                        >
                          {file.filename}
                        </a>
                      </span>
                    </td>
                    <td className="px-4 py-2 text-ink-600" data-testid="file-size">
                      {formatFileSize(file.size_bytes)}
                    </td>
                    <td className="px-4 py-2 text-ink-600">{uploadDate(file.created_at)}</td>
                    <td className="px-4 py-2">
                      <span className="flex justify-end gap-1">
                        <a
                          href={file.url}
                          download={file.filename}
                          title={t('download')}
                          className="rounded p-1.5 text-ink-500 hover:bg-ink-100"
                        >
                          <Download size={14} />
                        </a>
                        <button
                          type="button"
                          title={t('delete')}
                          data-testid="file-delete"
                          disabled={f.deletingId === file.id}
                          className="rounded p-1.5 text-ink-400 hover:bg-red-50 hover:text-red-600"
                          onClick={() => f.askDelete(file)}
                        >
                          {f.deletingId === file.id ? (
                            <Loader2 size={14} className="animate-spin" />
                          ) : (
                            <Trash2 size={14} />
                          )}
                        </button>
                      </span>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          {f.storage && (
            <p className="mt-3 text-xs text-ink-500" data-testid="files-summary">
              {t('summary', { count: f.files.length, total: formatFileSize(f.storage.used_bytes) })}
            </p>
          )}
        </>
      )}

      <ConfirmDialog
        isOpen={f.pendingDelete !== null}
        title={t('deleteConfirmTitle', { filename: f.pendingDelete?.filename ?? '' })}
        message={t('deleteConfirmMessage')}
        confirmLabel={t('deleteConfirm')}
        cancelLabel={t('cancel')}
        variant="danger"
        onConfirm={() => void f.confirmDelete()}
        onCancel={f.cancelDelete}
      />
    </div>
  );
}
