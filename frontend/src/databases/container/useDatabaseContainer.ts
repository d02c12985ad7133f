// The database container's state: loading the database and the active view's rows, the current
// query, view tabs, panels, config saves and reloads when something else changed the database.
import { useCallback, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import {
  apiClient,
  messageOf,
  type Database,
  type JsonObject,
  type Property,
  type Row,
  type RowFilter,
  type RowSort,
  type View,
} from '../../api';
import { queryKeys } from '../../app/queryClient';
import { connectivityMonitor } from '../../offline';
import { toast } from '../../stores';
import { fetchDatabaseCached, isDatabaseMissing } from './databaseFetchCache';
import { earlyRowsFor, pageDatabases, pageReads, viewToOpen, type EarlyRows } from './pageDatabaseMemory';
import { queryCachedRows, unevaluableFilters, type RowQuery } from '../query/rowQuery';
import type { CellSaveStatus } from '../views/rowSaveQueue';
import { queryOfConfig, queryPatch, replaceView, rowQueryOf, withViewConfig } from './viewConfig';
import { useKanbanPolling } from '../views/kanban/useKanbanPolling';
import { viewKind } from './viewKinds';

export const DATABASE_CHANGED_EVENT = 'ombry:database-changed';
const CHANGE_DEBOUNCE_MS = 300;

export type Panel = 'columns' | 'filter' | 'sort' | 'groupBy' | null;
export type LoadFailure = 'missing' | 'failed' | null;

export interface DatabaseContainerProps {
  pageId?: string | null;
  databaseId?: string | null;
  prefetchedDatabase?: Database | null;
  inline?: boolean;
  initialViewId?: string | null;
  onViewChange?(viewId: string): void;
  onSaveStatusChange?(status: CellSaveStatus): void;
  inlineHeight?: number | null;
  shareToken?: string | null;
  readOnly?: boolean;
}

function offlineNow(): boolean {
  return (typeof navigator !== 'undefined' && navigator.onLine === false) || !connectivityMonitor.isOnline();
}

export function useDatabaseContainer(props: DatabaseContainerProps) {
  const { pageId, databaseId, prefetchedDatabase, shareToken } = props;
  const { t } = useTranslation('database');
  const queryClient = useQueryClient();
  const [database, setDatabaseState] = useState<Database | null>(null);
  const [rows, setRowsState] = useState<Row[]>([]);
  const [activeViewId, setActiveViewId] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState<LoadFailure>(null);
  const [hiddenColumns, setHiddenColumns] = useState<string[]>([]);
  const [panel, setPanel] = useState<Panel>(null);
  const [query, setQuery] = useState<RowQuery>({ filters: [], sorts: [], filterOp: 'and' });
  const [kanbanProperty, setKanbanProperty] = useState<string | null>(null);
  const [separators, setSeparators] = useState(false);
  /** Filters left out because the cached rows could not be filtered by them. */
  const [localGaps, setLocalGaps] = useState<RowFilter[]>([]);
  const [reloadKey, setReloadKey] = useState(0);

  const databaseRef = useRef<Database | null>(null);
  const rowsRef = useRef<Row[]>([]);
  const queryRef = useRef(query);
  queryRef.current = query;
  const activeRef = useRef<string | null>(null);
  activeRef.current = activeViewId;
  const rowsGeneration = useRef(0);
  const dbGeneration = useRef(0);
  const propsRef = useRef(props);
  propsRef.current = props;

  const setDatabase = useCallback((next: Database) => {
    databaseRef.current = next;
    pageDatabases.remember(next);
    setDatabaseState(next);
  }, []);
  const setRows = useCallback((update: Row[] | ((rows: Row[]) => Row[])) => {
    const next = typeof update === 'function' ? update(rowsRef.current) : update;
    rowsRef.current = next;
    setRowsState(next);
  }, []);

  const invalidatePage = useCallback(() => {
    const id = databaseRef.current?.page_id ?? pageId;
    if (id) void queryClient.invalidateQueries({ queryKey: queryKeys.page(id) });
  }, [pageId, queryClient]);

  /**
   * Rows of the database through `q`, or the answer of a read of them already `started`; cached
   * rows are filtered and sorted here by the service's rules. `alsoOnShow` sets state that is to
   * change in the same render as the rows.
   */
  const requestRows = useCallback(
    async (
      db: Database,
      q: RowQuery,
      extraCheck: () => boolean = () => true,
      started: Promise<Row[]> | null = null,
      alsoOnShow: () => void = () => {},
    ): Promise<void> => {
      const generation = ++rowsGeneration.current;
      try {
        const options = rowQueryOf(q);
        const fetched = started
          ? await started
          : shareToken
            ? await apiClient.getSharedDatabaseRows(shareToken, db.id, options)
            : await apiClient.listRows(db.id, options);
        if (generation !== rowsGeneration.current || !extraCheck()) return;
        // The service already applied the query; cached rows have not had it. Applying it again is
        // harmless to the service's answer, since both sides evaluate by the same rules.
        const shown = queryCachedRows(fetched ?? [], db.properties, q);
        // Rendered in the task the answer came in, so the next frame draws them rather than one
        // frame later.
        flushSync(() => {
          setLocalGaps(offlineNow() ? unevaluableFilters(db.properties, q.filters) : []);
          setRows(shown);
          alsoOnShow();
        });
      } catch (error) {
        if (generation === rowsGeneration.current) toast.error(messageOf(error) || t('failedToLoadRows'));
        throw error;
      }
    },
    [setRows, shareToken, t],
  );

  const takeQuery = useCallback((view: View | undefined): RowQuery => {
    const q = queryOfConfig(view?.config);
    setKanbanProperty(q.kanbanProperty);
    setSeparators(q.separators);
    const next = rowQueryOf(q);
    setQuery(next);
    queryRef.current = next;
    return next;
  }, []);

  // Loading
  useEffect(() => {
    let stale = false;
    setLoading(true);
    setFailure(null);
    (async () => {
      let db: Database;
      let early: EarlyRows | null = null;
      if (prefetchedDatabase) db = prefetchedDatabase;
      else if (databaseId) db = await fetchDatabaseCached(databaseId, shareToken);
      else if (pageId && shareToken) db = await apiClient.getDatabaseByPage(pageId);
      else if (pageId) {
        const open = pageDatabases.open(pageId, propsRef.current.initialViewId, pageReads(apiClient));
        early = open.early;
        db = await open.database;
      } else return new Promise<void>(() => {});
      if (stale) return;
      if (!db) throw new Error('no database');
      setDatabase(db);
      const view = viewToOpen(db, propsRef.current.initialViewId);
      setActiveViewId(view?.id ?? null);
      const q = takeQuery(view);
      await requestRows(
        db,
        q,
        () => !stale,
        earlyRowsFor(early, db, q),
        () => setLoading(false),
      );
    })()
      .catch((error: unknown) => {
        if (!stale) setFailure(isDatabaseMissing(error) ? 'missing' : 'failed');
      })
      .finally(() => {
        if (!stale) setLoading(false);
      });
    return () => {
      stale = true;
    };
    // The initial view and callbacks are read once per load.
  }, [pageId, databaseId, shareToken, prefetchedDatabase, reloadKey]);

  const retry = useCallback(() => setReloadKey((k) => k + 1), []);

  // Change notifications: one reload 300 ms after the last event for this database.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onChanged = (event: Event) => {
      const id = (event as CustomEvent<{ databaseId?: string } | null>).detail?.databaseId;
      const db = databaseRef.current;
      if (!db || id !== db.id) return;
      clearTimeout(timer);
      timer = setTimeout(async () => {
        const generation = ++dbGeneration.current;
        try {
          const fresh = await apiClient.getDatabase(db.id);
          if (generation !== dbGeneration.current || !fresh) return;
          setDatabase(fresh);
          const view = fresh.views.find((v) => v.id === activeRef.current);
          const fromConfig = queryOfConfig(view?.config);
          const current = queryRef.current;
          const next: RowQuery = {
            filters: fromConfig.filters.length > 0 ? fromConfig.filters : current.filters,
            sorts: fromConfig.sorts.length > 0 ? fromConfig.sorts : current.sorts,
            filterOp: view?.config?.filter_operator !== undefined ? fromConfig.filterOp : current.filterOp,
          };
          if (fromConfig.kanbanProperty) setKanbanProperty(fromConfig.kanbanProperty);
          setQuery(next);
          queryRef.current = next;
          await requestRows(fresh, next, () => generation === dbGeneration.current);
        } catch {
          // The shown data stays; the next change tries again.
        }
      }, CHANGE_DEBOUNCE_MS);
    };
    window.addEventListener(DATABASE_CHANGED_EVENT, onChanged);
    return () => {
      window.removeEventListener(DATABASE_CHANGED_EVENT, onChanged);
      clearTimeout(timer);
    };
  }, [requestRows, setDatabase]);

  /** Saves a config change of one view, merged into the container's current copy of it. */
  const saveViewConfig = useCallback(
    (viewId: string, patch: JsonObject) => {
      const db = databaseRef.current;
      if (!db) return;
      const changed = withViewConfig(db, viewId, patch);
      if (!changed) return;
      setDatabase(changed.database);
      apiClient
        .updateView(db.id, viewId, { config: changed.config })
        .then((view) => {
          const current = databaseRef.current;
          // A later local change of the same view wins over this reply.
          if (
            view &&
            current &&
            current.views.find((v) => v.id === viewId)?.config ===
              changed.database.views.find((v) => v.id === viewId)?.config
          ) {
            setDatabase(replaceView(current, { ...view, config: changed.config }));
          }
        })
        .catch(() => {});
    },
    [setDatabase],
  );

  const activate = useCallback(
    (view: View) => {
      const db = databaseRef.current;
      if (!db) return;
      setActiveViewId(view.id);
      propsRef.current.onViewChange?.(view.id);
      const q = takeQuery(view);
      requestRows(db, q).catch(() => {});
    },
    [requestRows, takeQuery],
  );

  const applyQuery = useCallback(
    (next: RowQuery) => {
      const db = databaseRef.current;
      const viewId = activeRef.current;
      if (!db || !viewId) return;
      setQuery(next);
      queryRef.current = next;
      requestRows(db, next).catch(() => {});
      saveViewConfig(viewId, queryPatch({ ...next, kanbanProperty }));
    },
    [kanbanProperty, requestRows, saveViewConfig],
  );

  /** Choosing a grouping property saves the query keys without reloading the rows. */
  const chooseGroupBy = useCallback(
    (id: string | null) => {
      const viewId = activeRef.current;
      if (!viewId) return;
      setKanbanProperty(id);
      saveViewConfig(viewId, queryPatch({ ...queryRef.current, kanbanProperty: id }));
    },
    [saveViewConfig],
  );

  const toggleSeparators = useCallback(() => {
    const viewId = activeRef.current;
    if (!viewId) return;
    setSeparators(!separators);
    saveViewConfig(viewId, { show_vertical_separators: !separators });
  }, [saveViewConfig, separators]);

  const createView = useCallback(
    async (type: string) => {
      const db = databaseRef.current;
      if (!db) return;
      try {
        const view = await apiClient.createView(db.id, { name: `${t(viewKind(type).labelKey)} view`, type });
        const current = databaseRef.current ?? db;
        setDatabase({ ...current, views: [...current.views, view] });
        activate(view);
      } catch (error) {
        toast.error(messageOf(error) || t('failedToCreateView'));
      }
    },
    [activate, setDatabase, t],
  );

  const deleteView = useCallback(
    async (view: View) => {
      const db = databaseRef.current;
      if (!db) return;
      if (db.views.length <= 1) {
        toast.error(t('cantDeleteOnlyView'));
        return;
      }
      try {
        await apiClient.deleteView(db.id, view.id);
        const current = databaseRef.current ?? db;
        const remaining = current.views.filter((v) => v.id !== view.id);
        setDatabase({ ...current, views: remaining });
        if (activeRef.current === view.id && remaining[0]) activate(remaining[0]);
      } catch (error) {
        toast.error(messageOf(error) || t('failedToDeleteView'));
      }
    },
    [activate, setDatabase, t],
  );

  const addFirstColumn = useCallback(async () => {
    const db = databaseRef.current;
    if (!db) return;
    try {
      const property: Property = await apiClient.createProperty(db.id, { name: 'Name', type: 'text' });
      const current = databaseRef.current ?? db;
      setDatabase({ ...current, properties: [...current.properties, property] });
    } catch (error) {
      toast.error(messageOf(error) || t('failedToAddColumn'));
    }
  }, [setDatabase, t]);

  const addFirstRow = useCallback(async () => {
    const db = databaseRef.current;
    if (!db) return;
    try {
      const row = await apiClient.createRow(db.id);
      setRows([row]);
      invalidatePage();
    } catch (error) {
      toast.error(messageOf(error) || t('failedToAddRow'));
    }
  }, [invalidatePage, setRows, t]);

  const activeView = database?.views.find((v) => v.id === activeViewId) ?? null;
  useKanbanPolling(activeView?.type === 'kanban' ? activeView.id : null, databaseRef, setDatabase);

  return {
    t,
    database,
    rows,
    activeView,
    loading,
    failure,
    retry,
    hiddenColumns,
    setHiddenColumns,
    panel,
    setPanel,
    query,
    applyQuery,
    localGaps,
    separators,
    toggleSeparators,
    kanbanProperty,
    chooseGroupBy,
    setDatabase,
    setRows,
    activate,
    createView,
    deleteView,
    addFirstColumn,
    addFirstRow,
    saveViewConfig,
    invalidatePage,
  };
}

export type DatabaseContainerState = ReturnType<typeof useDatabaseContainer>;
export type { RowSort };
