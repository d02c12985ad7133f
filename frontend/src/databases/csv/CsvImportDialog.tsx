// The CSV import dialog: a file chosen or dropped, its columns mapped to properties or created
// with inferred types, then imported row by row.
import { Upload } from 'lucide-react';
import { useRef, useState } from 'react';
import { DialogFrame } from '../../components/DialogFrame';
import { IMPORTABLE_TYPES, type ImportableType } from './csv';
import { CREATE } from './csvImport';
import { propertyTypeGlyph } from '../cells/propertyTypes';
import { useCsvImport, type CsvImportDialogProps, type SeparatorSetting } from './useCsvImport';

export type { CsvImportDialogProps };

const selectClass = 'rounded border border-ink-200 bg-white px-1.5 py-1 text-xs text-ink-700';

export function CsvImportDialog(props: CsvImportDialogProps) {
  const d = useCsvImport(props);
  const { t } = d;
  const input = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const properties = props.database.properties;
  const rowCount = d.parsed?.rows.length ?? 0;
  const buttonText = d.importing
    ? t('csvImport.importing')
    : d.toCreate > 0
      ? t('csvImport.createAndImport', { columns: d.toCreate, count: rowCount })
      : t('csvImport.importRows', { count: rowCount });
  const separatorName = t(d.detected === 'comma' ? 'csvImport.commaName' : 'csvImport.dotName');
  const choices: Array<[SeparatorSetting, React.ReactNode]> = [
    [
      'auto',
      <>
        {t('csvImport.autoDetect')} ({t('csvImport.detected')} <b>{separatorName}</b>)
      </>,
    ],
    ['dot', t('csvImport.dotLabel')],
    ['comma', t('csvImport.commaLabel')],
  ];

  return (
    <DialogFrame
      label={t('csvImport.title')}
      testId="csv-dialog"
      className="flex max-h-[90vh] w-[640px] max-w-[calc(100vw-2rem)] flex-col rounded-lg bg-white shadow-elevated"
      layerClassName="z-50 items-center"
      layerTestId="csv-backdrop"
      dismissOn="press"
      onDismiss={() => !d.importing && props.onClose()}
    >
      <div className="flex items-center border-b border-ink-100 px-4 py-3">
        <span className="flex-1 text-sm font-semibold text-ink-800">{t('csvImport.title')}</span>
        <button
          type="button"
          className="rounded px-1.5 text-lg leading-none text-ink-400 hover:bg-ink-100"
          onClick={props.onClose}
          disabled={d.importing}
          aria-label="Close"
        >
          ×
        </button>
      </div>
      {!d.parsed ? (
        <div className="p-4">
          <div
            className={`flex cursor-pointer flex-col items-center gap-2 rounded-lg border-2 border-dashed p-10 text-center text-sm text-ink-500 ${dragging ? 'border-indigo-400 bg-indigo-50' : 'border-ink-200'}`}
            onClick={() => input.current?.click()}
            onDragOver={(e) => {
              e.preventDefault();
              setDragging(true);
            }}
            onDragLeave={() => setDragging(false)}
            onDrop={(e) => {
              e.preventDefault();
              setDragging(false);
              const file = e.dataTransfer.files[0];
              if (file) void d.readFile(file);
            }}
            data-testid="csv-drop-zone"
          >
            <Upload size={24} className="text-ink-300" />
            <span>
              {t('csvImport.dropFile')} <span className="text-indigo-600 underline">{t('csvImport.browse')}</span>
            </span>
            <span className="text-xs text-ink-400">{t('csvImport.headerRequired')}</span>
          </div>
          <input
            ref={input}
            type="file"
            accept=".csv,text/csv"
            className="hidden"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = '';
              if (file) void d.readFile(file);
            }}
            data-testid="csv-file-input"
          />
        </div>
      ) : (
        <>
          <div className="flex min-h-0 flex-col gap-3 overflow-y-auto p-4 text-sm text-ink-700">
            {properties.length === 0 && (
              <p className="rounded bg-indigo-50 px-3 py-2 text-xs text-indigo-800">
                <b>{t('csvImport.noColumnsExist')}</b>,{' '}
                {t('csvImport.allHeadersCreated', { count: d.parsed.headers.length })}
              </p>
            )}
            <div
              className="flex flex-wrap items-center gap-3 text-xs"
              role="radiogroup"
              aria-label={t('csvImport.decimalSeparator')}
            >
              <span className="text-ink-500">{t('csvImport.decimalSeparator')}</span>
              {choices.map(([value, label]) => (
                <label key={value} className="flex items-center gap-1">
                  <input
                    type="radio"
                    name="csv-separator"
                    checked={d.setting === value}
                    onChange={() => d.changeSetting(value)}
                    data-testid={`csv-separator-${value}`}
                  />
                  {label}
                </label>
              ))}
            </div>
            <p className="text-xs text-ink-500">
              {properties.length === 0 ? t('csvImport.reviewTypes') : t('csvImport.mapColumns')}{' '}
              <span data-testid="csv-rows-detected">{t('csvImport.rowsDetected', { count: rowCount })}</span>
            </p>
            <table className="w-full text-left text-xs" data-testid="csv-columns">
              <thead className="text-ink-500">
                <tr>
                  <th className="py-1 font-medium">{t('csvImport.csvColumn')}</th>
                  <th className="py-1 font-medium">{t('csvImport.mapsTo')}</th>
                  <th className="py-1 font-medium">{t('csvImport.type')}</th>
                </tr>
              </thead>
              <tbody>
                {d.columns.map((column, i) => {
                  const mapped = properties.find((p) => p.id === column.mapping);
                  return (
                    <tr key={i} className="border-t border-ink-100" data-testid="csv-column">
                      <td className="py-1 pr-2">{column.header}</td>
                      <td className="py-1 pr-2">
                        <select
                          className={selectClass}
                          value={column.mapping}
                          onChange={(e) => d.setColumn(i, { mapping: e.target.value })}
                          aria-label="Maps to"
                          data-testid="csv-mapping"
                        >
                          <option value="">{t('csvImport.skip')}</option>
                          <option value={CREATE}>{t('csvImport.createColumn', { name: column.name })}</option>
                          {properties.map((p) => (
                            <option key={p.id} value={p.id}>
                              {p.name}
                            </option>
                          ))}
                        </select>
                      </td>
                      <td className="py-1">
                        {column.mapping === CREATE ? (
                          <select
                            className={selectClass}
                            value={column.type}
                            onChange={(e) => d.setColumn(i, { type: e.target.value as ImportableType })}
                            aria-label="Type"
                            data-testid="csv-type"
                          >
                            {IMPORTABLE_TYPES.map((type) => (
                              <option key={type.type} value={type.type}>
                                {type.glyph} {t(type.labelKey)}
                              </option>
                            ))}
                          </select>
                        ) : mapped ? (
                          <span className="text-ink-500" data-testid="csv-mapped-type">
                            {propertyTypeGlyph(mapped.type)} {mapped.type}
                          </span>
                        ) : null}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          {d.progress && (
            <div
              className="flex items-center gap-2 px-4 pb-2 text-xs text-ink-500"
              role="status"
              data-testid="csv-progress"
            >
              <div className="h-1.5 flex-1 overflow-hidden rounded bg-ink-100">
                <div
                  className="h-full bg-indigo-500"
                  style={{ width: `${d.progress.total ? (100 * d.progress.done) / d.progress.total : 0}%` }}
                />
              </div>
              <span data-testid="csv-progress-text">
                {t('csvImport.progress', { done: d.progress.done, count: d.progress.total })}
              </span>
              <button
                type="button"
                className="rounded px-2 py-0.5 text-ink-600 hover:bg-ink-100"
                onClick={d.requestStop}
                data-testid="csv-stop"
              >
                {t('csvImport.stop')}
              </button>
            </div>
          )}
          <div className="flex items-center gap-2 border-t border-ink-100 px-4 py-3">
            <button
              type="button"
              className="text-xs text-ink-500 hover:underline disabled:opacity-50"
              disabled={d.importing}
              onClick={d.chooseAnotherFile}
              data-testid="csv-another-file"
            >
              {t('csvImport.chooseAnotherFile')}
            </button>
            <span className="flex-1" />
            <button
              type="button"
              className="rounded px-3 py-1 text-sm text-ink-600 hover:bg-ink-100"
              disabled={d.importing}
              onClick={props.onClose}
            >
              {t('propertyEditor.cancel')}
            </button>
            <button
              type="button"
              className="rounded bg-indigo-600 px-3 py-1 text-sm text-white hover:bg-indigo-700 disabled:opacity-50"
              disabled={d.importing || !d.anyMapped}
              onClick={() => void d.runImport()}
              data-testid="csv-import"
            >
              {buttonText}
            </button>
          </div>
        </>
      )}
    </DialogFrame>
  );
}
