// The CSV import dialog's state: the file read and parsed, the separator, each column's mapping
// and type, and the import with its progress and stop.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient, type Database, type Row } from '../../api';
import { toast } from '../../stores';
import {
  dataFields,
  detectDecimalSeparator,
  inferColumnType,
  parseCsv,
  type DecimalSeparator,
  type ImportableType,
} from './csv';
import {
  CREATE,
  ImportError,
  columnFields,
  initialColumns,
  runCsvImport,
  type CsvColumn,
  type ImportOutcome,
} from './csvImport';

export interface CsvImportDialogProps {
  database: Database;
  initialRowCount: number;
  onImported(rows: Row[]): void;
  onDatabaseChange(database: Database): void;
  onClose(): void;
}

export type SeparatorSetting = 'auto' | DecimalSeparator;

interface Parsed {
  headers: string[];
  rows: string[][];
}

const EXAMPLES = 3;

export function useCsvImport(props: CsvImportDialogProps) {
  const { t } = useTranslation('database');
  const [parsed, setParsed] = useState<Parsed | null>(null);
  const [setting, setSetting] = useState<SeparatorSetting>('auto');
  const [detected, setDetected] = useState<DecimalSeparator>('dot');
  const [columns, setColumns] = useState<CsvColumn[]>([]);
  const [importing, setImporting] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const stop = useRef(false);
  const database = useRef(props.database);
  database.current = props.database;

  const inferTypes = (rows: string[][], count: number, separator: DecimalSeparator): ImportableType[] =>
    Array.from({ length: count }, (_, i) => inferColumnType(columnFields(rows, i), separator));

  const readFile = async (file: File) => {
    const records = parseCsv(await file.text());
    if (records.length === 0) {
      toast.error(t('csvEmpty'));
      return;
    }
    const [headers, ...rows] = records as [string[], ...string[][]];
    const found = detectDecimalSeparator(dataFields(rows));
    setDetected(found);
    setSetting('auto');
    setColumns(initialColumns(headers, props.database.properties, inferTypes(rows, headers.length, found)));
    setParsed({ headers, rows });
  };

  const effective: DecimalSeparator = setting === 'auto' ? detected : setting;

  const changeSetting = (next: SeparatorSetting) => {
    setSetting(next);
    if (!parsed) return;
    const types = inferTypes(parsed.rows, parsed.headers.length, next === 'auto' ? detected : next);
    setColumns((cols) => cols.map((c, i) => ({ ...c, type: types[i] ?? 'text' })));
  };

  const chooseAnotherFile = () => {
    setParsed(null);
    setColumns([]);
    setSetting('auto');
    setDetected('dot');
  };

  const setColumn = (i: number, change: Partial<CsvColumn>) =>
    setColumns((cols) => cols.map((c, j) => (j === i ? { ...c, ...change } : c)));

  const toCreate = columns.filter((c) => c.mapping === CREATE).length;
  const anyMapped = columns.some((c) => c.mapping !== '');

  const summary = (outcome: ImportOutcome): string => {
    const parts = [t('csvImport.successRows', { count: outcome.rows.length })];
    if (outcome.created.length > 0) parts.push(t('csvImport.successWithColumns', { count: outcome.created.length }));
    if (outcome.removed > 0) parts.push(t('csvImport.defaultColumnsRemoved', { count: outcome.removed }));
    let text = parts.join(' ');
    if (outcome.lost.length > 0) {
      const examples = outcome.lost
        .slice(0, EXAMPLES)
        .map((l) => `${l.column} "${l.text}"`)
        .join(', ');
      text += `. ${t('csvImport.unconverted', { count: outcome.lost.length, examples })}`;
    }
    return text;
  };

  const runImport = async () => {
    if (!parsed || importing || !anyMapped) return;
    if (parsed.rows.length === 0) return;
    setImporting(true);
    stop.current = false;
    setProgress({ done: 0, total: parsed.rows.length });
    try {
      const outcome = await runCsvImport({
        client: apiClient,
        database: database.current,
        columns,
        rows: parsed.rows,
        separator: effective,
        initialRowCount: props.initialRowCount,
        onDatabaseChange: props.onDatabaseChange,
        onProgress: (done, total) => setProgress({ done, total }),
        shouldStop: () => stop.current,
      });
      props.onImported(outcome.rows);
      if (outcome.stopped) toast.info(t('csvImport.stopped', { count: outcome.rows.length }));
      else if (outcome.lost.length > 0) toast.info(summary(outcome), undefined, 8000);
      else toast.success(summary(outcome));
      props.onClose();
    } catch (error) {
      const message = error instanceof ImportError ? error.message : '';
      toast.error(message || t('importFailed'));
    } finally {
      setImporting(false);
      setProgress(null);
    }
  };

  return {
    t,
    parsed,
    setting,
    detected,
    effective,
    columns,
    importing,
    progress,
    toCreate,
    anyMapped,
    readFile,
    changeSetting,
    chooseAnotherFile,
    setColumn,
    runImport,
    requestStop: () => {
      stop.current = true;
    },
  };
}
