// A database inside a document: its title, the container in inline mode and a resize bar.
import { Database as DatabaseIcon } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Database } from '../../api';
import { DatabaseContainer } from './DatabaseContainer';
import { fetchDatabaseCached, isDatabaseMissing } from './databaseFetchCache';
import { clampBlockHeight, DEFAULT_BLOCK_HEIGHT } from './blockRules';

export interface DatabaseBlockViewProps {
  databaseId: string | null;
  activeViewId: string | null;
  blockHeight: number | null;
  shareToken: string | null;
  readOnly: boolean;
  selected: boolean;
  onViewChange(viewId: string): void;
  onHeightChange(height: number): void;
}

type Load =
  { status: 'loading' } | { status: 'missing' } | { status: 'failed' } | { status: 'ready'; database: Database };

export default function DatabaseBlockView(props: DatabaseBlockViewProps) {
  const { databaseId, shareToken } = props;
  const { t } = useTranslation('database');
  const [load, setLoad] = useState<Load>({ status: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const [height, setHeight] = useState(props.blockHeight ?? DEFAULT_BLOCK_HEIGHT);
  const resizing = useRef(false);

  useEffect(() => {
    if (!resizing.current) setHeight(props.blockHeight ?? DEFAULT_BLOCK_HEIGHT);
  }, [props.blockHeight]);

  useEffect(() => {
    if (!databaseId) {
      setLoad({ status: 'missing' });
      return;
    }
    let stale = false;
    setLoad({ status: 'loading' });
    fetchDatabaseCached(databaseId, shareToken)
      .then((database) => !stale && setLoad({ status: 'ready', database }))
      .catch((error: unknown) => !stale && setLoad({ status: isDatabaseMissing(error) ? 'missing' : 'failed' }));
    return () => {
      stale = true;
    };
  }, [databaseId, shareToken, attempt]);

  const startResize = (event: React.PointerEvent) => {
    event.preventDefault();
    resizing.current = true;
    const startY = event.clientY;
    const startHeight = height;
    let last = startHeight;
    const move = (e: PointerEvent) => {
      last = clampBlockHeight(startHeight + e.clientY - startY);
      setHeight(last);
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      resizing.current = false;
      props.onHeightChange(Math.round(last));
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  if (load.status === 'missing' || load.status === 'failed') {
    return (
      <div
        className="my-2 flex items-center gap-2 rounded-lg bg-ink-50 p-4 text-sm text-ink-500"
        data-testid="database-block-unavailable"
        data-reason={load.status}
      >
        <DatabaseIcon size={16} />
        {load.status === 'missing' ? 'This database has been deleted.' : t('blockLoadFailed')}
        {load.status === 'failed' && (
          <button
            type="button"
            className="ml-auto rounded px-2 py-0.5 text-xs font-medium text-indigo-600 hover:bg-indigo-100"
            onClick={() => setAttempt((n) => n + 1)}
          >
            {t('retry')}
          </button>
        )}
      </div>
    );
  }

  const database = load.status === 'ready' ? load.database : null;
  return (
    <div
      className={`my-2 rounded-lg border border-ink-200 bg-white ${props.selected ? 'ring-2 ring-indigo-400' : ''}`}
      data-testid="database-block"
      data-database-id={databaseId ?? ''}
    >
      <div className="flex items-center gap-1.5 px-3 py-2 text-sm font-semibold text-ink-800">
        <DatabaseIcon size={14} className="text-ink-400" />
        {database?.title || 'Inline Database'}
      </div>
      {database && (
        <div className="flex flex-col overflow-hidden" style={{ height }} data-testid="database-block-body">
          <DatabaseContainer
            databaseId={database.id}
            prefetchedDatabase={database}
            inline
            initialViewId={props.activeViewId}
            inlineHeight={height}
            shareToken={shareToken}
            readOnly={props.readOnly}
            onViewChange={props.readOnly ? undefined : props.onViewChange}
          />
        </div>
      )}
      {!props.readOnly && (
        <div
          className="flex h-3 cursor-row-resize items-center justify-center"
          title="Drag to resize"
          onPointerDown={startResize}
          data-testid="database-block-resize"
        >
          <div className="h-1 w-12 rounded bg-ink-200" />
        </div>
      )}
    </div>
  );
}
