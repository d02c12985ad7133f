// Opening a database page reads its database, then the rows of the view shown: the rows read needs
// the database's id and the view's query. The database last seen for each page is remembered, so a
// later open of that page starts its rows read together with the database read. Those rows are
// used only when the fresh database has the same id and gives the view the same query.
import type { Database, Row, View } from '../../api';
import type { RowQuery } from '../query/rowQuery';
import { queryOfConfig, rowQueryOf } from './viewConfig';

const KEPT_PAGES = 50;
/** How long reads started ahead of a container's mount wait for it to take them. */
export const AHEAD_MS = 2_000;

/** The view a database opens on: the one asked for, else its first. */
export function viewToOpen(database: Database, viewId: string | null | undefined): View | undefined {
  return database.views.find((v) => v.id === viewId) ?? database.views[0];
}

export function rowQueryOfView(view: View | undefined): RowQuery {
  return rowQueryOf(queryOfConfig(view?.config));
}

export interface EarlyRows {
  databaseId: string;
  query: RowQuery;
  rows: Promise<Row[]>;
}

export interface PageReads {
  database(pageId: string): Promise<Database>;
  rows(databaseId: string, query: RowQuery): Promise<Row[]>;
}

export interface PageOpen {
  database: Promise<Database>;
  early: EarlyRows | null;
}

export interface PageDatabaseMemory {
  remember(database: Database): void;
  /**
   * Starts the reads of a page seen before, for the container about to mount to take (a page not
   * seen yet is left to the container).
   */
  readAhead(pageId: string, viewId: string | null | undefined, reads: PageReads): void;
  /** The reads of opening `pageId`: those started ahead for it, else new ones. */
  open(pageId: string, viewId: string | null | undefined, reads: PageReads): PageOpen;
}

// Rejections count only where the promise is used.
function quiet<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => {});
  return promise;
}

export function createPageDatabaseMemory(now: () => number = Date.now, kept = KEPT_PAGES): PageDatabaseMemory {
  const seen = new Map<string, Database>();
  let ahead: { pageId: string; viewId: string | null; open: PageOpen; at: number } | null = null;

  const start = (pageId: string, viewId: string | null | undefined, reads: PageReads): PageOpen => {
    // The database first, so its small answer is not queued behind the rows.
    const database = quiet(reads.database(pageId));
    const known = seen.get(pageId);
    if (!known) return { database, early: null };
    const query = rowQueryOfView(viewToOpen(known, viewId));
    return { database, early: { databaseId: known.id, query, rows: quiet(reads.rows(known.id, query)) } };
  };

  return {
    remember(database) {
      if (!database.page_id) return;
      seen.delete(database.page_id);
      seen.set(database.page_id, database);
      if (seen.size > kept) seen.delete(seen.keys().next().value!);
    },
    readAhead(pageId, viewId, reads) {
      if (!seen.has(pageId)) return;
      ahead = { pageId, viewId: viewId ?? null, open: start(pageId, viewId, reads), at: now() };
    },
    open(pageId, viewId, reads) {
      const taken = ahead;
      ahead = null;
      if (taken && taken.pageId === pageId && taken.viewId === (viewId ?? null) && now() - taken.at < AHEAD_MS)
        return taken.open;
      return start(pageId, viewId, reads);
    },
  };
}

/** The early rows when they are what `database` and `query` would read, else null. */
export function earlyRowsFor(early: EarlyRows | null, database: Database, query: RowQuery): Promise<Row[]> | null {
  if (!early || early.databaseId !== database.id) return null;
  return JSON.stringify(early.query) === JSON.stringify(query) ? early.rows : null;
}

export const pageDatabases = createPageDatabaseMemory();

/** The reads of a database page, through the shared client. */
export function pageReads(client: {
  getDatabaseByPage(pageId: string): Promise<Database>;
  listRows(databaseId: string, query: RowQuery): Promise<Row[]>;
}): PageReads {
  return { database: (pageId) => client.getDatabaseByPage(pageId), rows: (id, query) => client.listRows(id, query) };
}
