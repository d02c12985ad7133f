// One database: view tabs, toolbar, panels, empty states and the active view.
import {
  AlertTriangle,
  ArrowUpDown,
  Columns3,
  Database as DatabaseIcon,
  Eye,
  Filter,
  Layers,
  Plus,
  SeparatorVertical,
  Upload,
  X,
} from 'lucide-react';
import { lazy, Suspense, useRef, useState, type ReactNode } from 'react';
import { ErrorBoundary } from '../../components/ErrorBoundary';
import { FloatingLayer } from '../../components/FloatingLayer';
import { AddViewMenu } from './AddViewMenu';
import { ColumnVisibilityMenu } from '../query/ColumnVisibilityMenu';
import { FilterPanel } from '../query/FilterPanel';
import { GroupByMenu } from '../query/GroupByMenu';
import { SortPanel } from '../query/SortPanel';
import { useDatabaseContainer, type DatabaseContainerProps, type DatabaseContainerState } from './useDatabaseContainer';
import { titleCase, viewKind } from './viewKinds';

const TableView = lazy(() => import('../views/table/TableView').then((m) => ({ default: m.TableView })));
const ListView = lazy(() => import('../views/list/ListView').then((m) => ({ default: m.ListView })));
const KanbanView = lazy(() => import('../views/kanban/KanbanView').then((m) => ({ default: m.KanbanView })));
const CalendarView = lazy(() => import('../views/calendar/CalendarView').then((m) => ({ default: m.CalendarView })));
const ChartView = lazy(() => import('../views/chart/ChartView').then((m) => ({ default: m.ChartView })));
const CsvImportDialog = lazy(() => import('../csv/CsvImportDialog').then((m) => ({ default: m.CsvImportDialog })));

export type { DatabaseContainerProps };

const SKELETON_WIDTHS = [140, 180, 120, 160];

function Skeleton({ inline }: { inline: boolean }) {
  return (
    <div className={`animate-pulse p-3 ${inline ? '' : 'h-full'}`} data-testid="database-skeleton">
      <div className="mb-3 flex gap-3">
        {SKELETON_WIDTHS.map((w) => (
          <div key={w} className="h-3 rounded bg-ink-200" style={{ width: w }} />
        ))}
      </div>
      {[0, 1, 2, 3, 4].map((line) => (
        <div key={line} className={`flex gap-3 py-2 ${line % 2 ? 'bg-ink-50' : ''}`}>
          {SKELETON_WIDTHS.map((w) => (
            <div key={w} className="h-3 rounded bg-ink-100" style={{ width: w * (0.5 + Math.random() * 0.5) }} />
          ))}
        </div>
      ))}
    </div>
  );
}

function ToolbarButton({
  label,
  title,
  icon,
  badge,
  active,
  onClick,
  onPress,
  testId,
}: {
  label: string;
  title: string;
  icon: ReactNode;
  badge?: number;
  active: boolean;
  onClick(): void;
  onPress?(): void;
  testId: string;
}) {
  return (
    <button
      type="button"
      title={title}
      onMouseDown={onPress}
      onClick={onClick}
      className={`flex shrink-0 items-center gap-1 whitespace-nowrap rounded px-2 py-1 text-xs ${active ? 'bg-indigo-50 text-indigo-700' : 'text-ink-600 hover:bg-ink-100'}`}
      data-testid={testId}
    >
      {icon}
      {label}
      {badge ? (
        <span className="rounded-full bg-indigo-100 px-1.5 text-[10px] font-semibold text-indigo-700">{badge}</span>
      ) : null}
    </button>
  );
}

/** A database's views; an error inside them leaves the page around them in place. */
export function DatabaseContainer(props: DatabaseContainerProps) {
  return (
    <ErrorBoundary part="database" resetKey={props.databaseId ?? props.pageId}>
      <DatabaseViews {...props} />
    </ErrorBoundary>
  );
}

function DatabaseViews(props: DatabaseContainerProps) {
  const c = useDatabaseContainer(props);
  const { t, database, activeView, panel, setPanel } = c;
  const inline = !!props.inline;
  const readOnly = !!props.readOnly;
  const [addMenu, setAddMenu] = useState(false);
  const [csvOpen, setCsvOpen] = useState(false);
  const openOnPress = useRef<typeof panel>(null);
  const addMenuOnPress = useRef(false);
  // The menus hang from these in a layer of their own, where the tab strip's scrolling cannot clip them.
  const [addButton, setAddButton] = useState<HTMLButtonElement | null>(null);
  const [toolbar, setToolbar] = useState<HTMLDivElement | null>(null);

  if (c.loading && !database) return <Skeleton inline={inline} />;
  if (c.failure || !database) {
    return (
      <div
        className="flex flex-col items-center justify-center gap-2 p-8 text-sm text-ink-500"
        data-testid="database-load-failed"
      >
        <DatabaseIcon size={24} className="text-ink-300" />
        {c.failure === 'missing' ? t('emptyState.dbNotFound') : t('emptyState.loadFailed')}
        {c.failure === 'failed' && (
          <button
            type="button"
            className="rounded px-2 py-1 text-xs font-medium text-indigo-600 hover:bg-indigo-50"
            onClick={c.retry}
          >
            {t('retry')}
          </button>
        )}
      </div>
    );
  }

  // A press on the button of the open panel already closed it as a click outside; the click that
  // follows must not open it again.
  const togglePanel = (name: NonNullable<typeof panel>) => {
    if (openOnPress.current === name) setPanel(null);
    else setPanel(name);
    openOnPress.current = null;
  };
  const notePress = () => {
    openOnPress.current = panel;
  };
  const isTable = activeView?.type === 'table';
  const isKanban = activeView?.type === 'kanban';
  const hidesNoStatus = isKanban && activeView?.config?.kanban_hide_no_status === true;

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="database-container" data-database-id={database.id}>
      {/* In a narrow window the toolbar goes to a line of its own rather than covering the tabs. */}
      <div className="flex flex-wrap items-center gap-1 border-b border-ink-100 px-1">
        <div className="flex min-w-0 flex-auto items-center gap-0.5 overflow-x-auto">
          {(readOnly ? database.views.filter((v) => v.id === activeView?.id) : database.views).map((view) => {
            const Icon = viewKind(view.type).icon;
            const active = view.id === activeView?.id;
            return (
              <div
                key={view.id}
                className={`group flex shrink-0 items-center border-b-2 ${active ? 'border-indigo-500 text-ink-900' : 'border-transparent text-ink-500'}`}
                data-testid="view-tab"
                data-active={active}
              >
                <button
                  type="button"
                  className="flex items-center gap-1 whitespace-nowrap px-2 py-1.5 text-sm"
                  onClick={() => !readOnly && c.activate(view)}
                >
                  <Icon size={14} /> {view.name}
                </button>
                {!readOnly && database.views.length > 1 && (
                  <button
                    type="button"
                    title={t('deleteView')}
                    className="invisible rounded p-0.5 text-ink-400 hover:bg-ink-100 group-hover:visible"
                    onClick={() => void c.deleteView(view)}
                    data-testid="delete-view"
                  >
                    <X size={12} />
                  </button>
                )}
              </div>
            );
          })}
          {!readOnly && (
            <div>
              <button
                ref={setAddButton}
                type="button"
                title={t('addView')}
                className="rounded p-1 text-ink-400 hover:bg-ink-100"
                onMouseDown={() => (addMenuOnPress.current = addMenu)}
                onClick={() => {
                  setAddMenu(!addMenuOnPress.current);
                  addMenuOnPress.current = false;
                }}
                data-testid="add-view"
              >
                <Plus size={14} />
              </button>
              {addMenu && (
                <FloatingLayer anchor={addButton}>
                  <AddViewMenu onChoose={(type) => void c.createView(type)} onClose={() => setAddMenu(false)} />
                </FloatingLayer>
              )}
            </div>
          )}
        </div>
        {!readOnly && (
          <div ref={setToolbar} className="ml-auto flex items-center gap-0.5">
            <ToolbarButton
              label={t('toolbar.columns')}
              title={t('showHideColumns')}
              icon={<Columns3 size={14} />}
              badge={c.hiddenColumns.length}
              active={panel === 'columns' || c.hiddenColumns.length > 0}
              onPress={notePress}
              onClick={() => togglePanel('columns')}
              testId="toolbar-columns"
            />
            <ToolbarButton
              label={t('toolbar.filter')}
              title={t('filterRows')}
              icon={<Filter size={14} />}
              badge={c.query.filters.length}
              active={panel === 'filter' || c.query.filters.length > 0}
              onPress={notePress}
              onClick={() => togglePanel('filter')}
              testId="toolbar-filter"
            />
            <ToolbarButton
              label={t('toolbar.sort')}
              title={t('sortRows')}
              icon={<ArrowUpDown size={14} />}
              badge={c.query.sorts.length}
              active={panel === 'sort' || c.query.sorts.length > 0}
              onPress={notePress}
              onClick={() => togglePanel('sort')}
              testId="toolbar-sort"
            />
            {isTable && (
              <ToolbarButton
                label={t('verticalSeparators')}
                title={t('verticalSeparators')}
                icon={<SeparatorVertical size={14} />}
                active={c.separators}
                onClick={c.toggleSeparators}
                testId="toolbar-separators"
              />
            )}
            {isKanban && (
              <ToolbarButton
                label={t('toolbar.groupBy')}
                title={t('groupByProperty')}
                icon={<Layers size={14} />}
                active={panel === 'groupBy' || !!c.kanbanProperty}
                onPress={notePress}
                onClick={() => togglePanel('groupBy')}
                testId="toolbar-group-by"
              />
            )}
            {hidesNoStatus && (
              <ToolbarButton
                label={t('toolbar.noStatus')}
                title={t('toolbar.showNoStatus')}
                icon={<Eye size={14} />}
                active
                onClick={() => c.saveViewConfig(activeView!.id, { kanban_hide_no_status: false })}
                testId="toolbar-no-status"
              />
            )}
            {!inline && (
              <ToolbarButton
                label={t('toolbar.import')}
                title={t('importCsv')}
                icon={<Upload size={14} />}
                active={csvOpen}
                onClick={() => setCsvOpen(true)}
                testId="toolbar-import"
              />
            )}
            {panel !== null && (
              <FloatingLayer anchor={toolbar} placement="below-end">
                {panel === 'groupBy' && (
                  <GroupByMenu
                    properties={database.properties}
                    groupByPropertyId={c.kanbanProperty}
                    onChange={c.chooseGroupBy}
                    onClose={() => setPanel(null)}
                  />
                )}
                {panel === 'columns' && (
                  <ColumnVisibilityMenu
                    database={database}
                    hiddenColumns={c.hiddenColumns}
                    onHiddenColumnsChange={c.setHiddenColumns}
                    onClose={() => setPanel(null)}
                  />
                )}
                {panel === 'filter' && (
                  <FilterPanel
                    properties={database.properties}
                    filters={c.query.filters}
                    filterOp={c.query.filterOp}
                    onFiltersChange={(filters, filterOp) => c.applyQuery({ ...c.query, filters, filterOp })}
                    onClose={() => setPanel(null)}
                  />
                )}
                {panel === 'sort' && (
                  <SortPanel
                    properties={database.properties}
                    sorts={c.query.sorts}
                    onSortsChange={(sorts) => c.applyQuery({ ...c.query, sorts })}
                    onClose={() => setPanel(null)}
                  />
                )}
              </FloatingLayer>
            )}
          </div>
        )}
      </div>
      {c.localGaps.length > 0 && (
        <div
          className="flex items-center gap-1.5 bg-amber-50 px-3 py-1 text-xs text-amber-800"
          role="status"
          data-testid="offline-filter-notice"
        >
          <AlertTriangle size={12} /> {t('offlineFiltersNotApplied', { count: c.localGaps.length })}
        </div>
      )}
      <div className="relative min-h-0 flex-1">
        <Suspense fallback={<Skeleton inline={inline} />}>
          <Body
            c={c}
            inline={inline}
            readOnly={readOnly}
            onSaveStatusChange={props.onSaveStatusChange}
            pageId={props.pageId ?? database.page_id}
            onImport={() => setCsvOpen(true)}
          />
        </Suspense>
        {csvOpen && (
          <Suspense fallback={null}>
            <CsvImportDialog
              database={database}
              initialRowCount={c.rows.length}
              onImported={(rows) => c.setRows((shown) => [...shown, ...rows])}
              onDatabaseChange={c.setDatabase}
              onClose={() => setCsvOpen(false)}
            />
          </Suspense>
        )}
      </div>
    </div>
  );
}

function ImportButton({ label, onClick }: { label: string; onClick(): void }) {
  return (
    <button
      type="button"
      className="mt-2 rounded border border-ink-200 px-3 py-1 text-sm text-ink-700 hover:bg-ink-50"
      onClick={onClick}
      data-testid="empty-import-csv"
    >
      {label}
    </button>
  );
}

function Body({
  c,
  inline,
  readOnly,
  onSaveStatusChange,
  pageId,
  onImport,
}: {
  c: DatabaseContainerState;
  inline: boolean;
  readOnly: boolean;
  onSaveStatusChange: DatabaseContainerProps['onSaveStatusChange'];
  pageId: string | null;
  onImport(): void;
}) {
  const { t, database, activeView } = c;
  if (!database) return null;
  if (database.properties.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 p-10 text-center" data-testid="no-columns">
        <DatabaseIcon size={28} className="text-ink-300" />
        <div className="text-sm font-medium text-ink-700">{t('emptyState.noColumns')}</div>
        <div className="text-xs text-ink-500">{t('emptyState.noColumnsDesc')}</div>
        {!readOnly && (
          <button
            type="button"
            className="mt-2 rounded bg-indigo-600 px-3 py-1 text-sm text-white hover:bg-indigo-700"
            onClick={() => void c.addFirstColumn()}
            data-testid="add-first-column"
          >
            {t('emptyState.addFirstColumn')}
          </button>
        )}
        {!readOnly && <ImportButton label={t('csvImport.title')} onClick={onImport} />}
      </div>
    );
  }
  const firstViewId = database.views[0]?.id;
  const table = (
    <TableView
      database={database}
      rows={c.rows}
      onDatabaseChange={c.setDatabase}
      onRowsChange={c.setRows}
      hiddenColumns={c.hiddenColumns}
      onHiddenColumnsChange={c.setHiddenColumns}
      pageId={pageId}
      onSaveStatusChange={onSaveStatusChange}
      showVerticalSeparators={c.separators}
      readOnly={readOnly}
      onFirstViewConfigChange={(patch) => firstViewId && c.saveViewConfig(firstViewId, patch)}
    />
  );
  if (c.rows.length === 0 && !inline && !readOnly) {
    return (
      <>
        {table}
        <div
          className="absolute inset-x-0 bottom-0 top-10 flex flex-col items-center justify-center gap-2 bg-white/90"
          data-testid="no-rows"
        >
          <div className="text-sm font-medium text-ink-700">{t('emptyState.noRows')}</div>
          <div className="text-xs text-ink-500">{t('emptyState.noRowsDesc')}</div>
          <button
            type="button"
            className="mt-2 rounded bg-indigo-600 px-3 py-1 text-sm text-white hover:bg-indigo-700"
            onClick={() => void c.addFirstRow()}
            data-testid="add-first-row"
          >
            {t('emptyState.addFirstRow')}
          </button>
          <ImportButton label={t('csvImport.title')} onClick={onImport} />
        </div>
      </>
    );
  }
  switch (activeView?.type ?? 'table') {
    case 'table':
      return table;
    case 'list':
      return (
        <ListView
          database={database}
          rows={c.rows}
          onRowsChange={c.setRows}
          hiddenColumns={c.hiddenColumns}
          pageId={pageId}
          onSaveStatusChange={onSaveStatusChange}
          readOnly={readOnly}
        />
      );
    case 'kanban': {
      const view = activeView!;
      return (
        <KanbanView
          database={database}
          rows={c.rows}
          onRowsChange={c.setRows}
          groupByPropertyId={c.kanbanProperty}
          pageId={pageId}
          onSaveStatusChange={onSaveStatusChange}
          kanbanColumnOrder={view.config?.kanban_column_order}
          kanbanHideNoStatus={view.config?.kanban_hide_no_status === true}
          onColumnReorder={(order) => c.saveViewConfig(view.id, { kanban_column_order: order })}
          onHideNoStatusChange={(hidden) => c.saveViewConfig(view.id, { kanban_hide_no_status: hidden })}
          readOnly={readOnly}
        />
      );
    }
    case 'chart':
      return (
        <ChartView
          database={database}
          rows={c.rows}
          viewConfig={activeView!.config ?? {}}
          onConfigChange={(patch) => c.saveViewConfig(activeView!.id, patch)}
          readOnly={readOnly}
        />
      );
    case 'calendar': {
      const view = activeView!;
      const key = (name: string) => (typeof view.config?.[name] === 'string' ? (view.config[name] as string) : null);
      return (
        <CalendarView
          database={database}
          rows={c.rows}
          onRowsChange={c.setRows}
          datePropertyId={key('calendar_property')}
          onDatePropertyChange={(id) => c.saveViewConfig(view.id, { calendar_property: id })}
          titlePropertyId={key('calendar_title_property')}
          onTitlePropertyChange={(id) => c.saveViewConfig(view.id, { calendar_title_property: id })}
          colorPropertyId={key('calendar_color_property')}
          onColorPropertyChange={(id) => c.saveViewConfig(view.id, { calendar_color_property: id })}
          pageId={pageId}
          onSaveStatusChange={onSaveStatusChange}
          readOnly={readOnly}
        />
      );
    }
    default: {
      const Icon = viewKind(activeView!.type).icon;
      return (
        <div className="flex flex-col items-center gap-2 p-10 text-center text-ink-500" data-testid="coming-soon">
          <Icon size={28} className="text-ink-300" />
          <div className="text-sm font-medium text-ink-700">
            {titleCase(t('emptyState.viewLabel', { type: activeView!.type }))}
          </div>
          <div className="text-xs">{t('emptyState.comingSoon')}</div>
        </div>
      );
    }
  }
}
