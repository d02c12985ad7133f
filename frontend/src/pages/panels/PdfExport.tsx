// Export of the page to PDF with html2pdf.js, loaded on the first export; the margin choice is
// kept in local storage.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FileDown, Loader2 } from 'lucide-react';
import { toast } from '../../stores';
import { showAllWatched } from '../../editor/nodes/nearViewport';
import { PDF_CONFIG_KEY, pdfFileName, pdfOptions, readPdfMargins, type PdfMargins } from './panelRules';

function storedMargins(): PdfMargins {
  try {
    return readPdfMargins(localStorage.getItem(PDF_CONFIG_KEY));
  } catch {
    return 'printing';
  }
}

async function exportPdf(title: string, selector: string, margins: PdfMargins): Promise<void> {
  const element = document.querySelector<HTMLElement>(selector);
  if (!element) throw new Error(`Nothing to export at ${selector}`);
  const { default: html2pdf } = await import('html2pdf.js');
  // Formulas far from the viewport are not drawn yet; the export copies what is drawn.
  await showAllWatched();
  await html2pdf()
    .set(pdfOptions(margins, pdfFileName(title), element.scrollWidth))
    .from(element)
    .save();
}

export interface PdfExportProps {
  title: string;
  selector: string;
  variant?: 'toolbar' | 'menu-item';
  onContextMenu?(e: React.MouseEvent): void;
  /** After an export, done or failed: the menu holding the menu-item variant closes. */
  onDone?(): void;
}

export default function PdfExport({ title, selector, variant = 'toolbar', onContextMenu, onDone }: PdfExportProps) {
  const { t } = useTranslation('editor');
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [margins, setMargins] = useState<PdfMargins>(storedMargins);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    try {
      localStorage.setItem(PDF_CONFIG_KEY, JSON.stringify({ margins }));
    } catch {
      // Storage may be full or refused; the choice then lasts for this view only.
    }
  }, [margins]);

  useEffect(() => {
    if (!open || variant !== 'toolbar') return;
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [open, variant]);

  const run = async () => {
    if (!document.querySelector(selector)) {
      toast.error(t('exportPdf.failed'));
      return;
    }
    setBusy(true);
    toast.info(t('exportPdf.exporting'));
    try {
      await exportPdf(title, selector, margins);
      toast.success(t('exportPdf.exported'));
    } catch (error) {
      console.error('PDF export failed:', error);
      toast.error(t('exportPdf.failed'));
    } finally {
      setBusy(false);
      setOpen(false);
      onDone?.();
    }
  };

  const choice = (value: PdfMargins, label: string, hint: string) => (
    <label className="flex cursor-pointer items-start gap-2 rounded px-2 py-1 hover:bg-ink-50">
      <input
        type="radio"
        name="pdf-margins"
        checked={margins === value}
        onChange={() => setMargins(value)}
        data-testid={`pdf-margins-${value}`}
      />
      <span>
        <span className="block text-sm text-ink-800">{label}</span>
        <span className="block text-xs text-ink-500">{hint}</span>
      </span>
    </label>
  );
  const body = (
    <div className="space-y-1" data-testid="pdf-export-config">
      {choice('printing', t('exportPdf.margins'), t('exportPdf.marginsHint'))}
      {choice('full', t('exportPdf.fullWidth'), t('exportPdf.fullWidthHint'))}
      <button
        type="button"
        className="mt-1 w-full rounded bg-ink-800 px-3 py-1.5 text-sm text-white disabled:opacity-50"
        disabled={busy}
        onClick={() => void run()}
        data-testid="pdf-export-run"
      >
        {t('exportPdf.button')}
      </button>
    </div>
  );

  if (variant === 'menu-item') {
    return (
      <div className="px-1">
        <button
          type="button"
          className="block w-full rounded px-2 py-1.5 text-left text-sm text-ink-700 hover:bg-ink-100"
          onClick={() => setOpen((o) => !o)}
          data-testid="pdf-export-menu"
        >
          Export to PDF
        </button>
        {open && <div className="px-2 pb-2">{body}</div>}
      </div>
    );
  }
  return (
    <div className="relative" ref={ref}>
      <button
        type="button"
        className="rounded p-1.5 text-ink-600 hover:bg-ink-100"
        title={t('exportPdf.button')}
        onClick={() => setOpen((o) => !o)}
        onContextMenu={onContextMenu}
        data-testid="pdf-export"
      >
        {busy ? <Loader2 size={16} className="animate-spin" /> : <FileDown size={16} />}
      </button>
      {open && (
        <div className="absolute right-0 top-full z-30 mt-1 w-64 rounded-lg border border-ink-150 bg-white p-2 shadow-elevated">
          <div className="mb-1 px-2 text-xs font-semibold text-ink-500">{t('exportPdf.configTitle')}</div>
          {body}
        </div>
      )}
    </div>
  );
}
