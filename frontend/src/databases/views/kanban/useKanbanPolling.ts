// While a kanban view is active, its column order and hiding are fetched every 4 s, so a board
// rearranged in another window follows.
import { useEffect, type MutableRefObject } from 'react';
import { apiClient, type Database } from '../../../api';
import { replaceView } from '../../container/viewConfig';

export const KANBAN_POLL_MS = 4_000;

const orderText = (config: Record<string, unknown> | null | undefined) =>
  JSON.stringify(config?.kanban_column_order ?? []);
const hidden = (config: Record<string, unknown> | null | undefined) => config?.kanban_hide_no_status === true;

export function useKanbanPolling(
  viewId: string | null,
  databaseRef: MutableRefObject<Database | null>,
  setDatabase: (database: Database) => void,
): void {
  useEffect(() => {
    if (!viewId) return;
    let stopped = false;
    const timer = setInterval(() => {
      const db = databaseRef.current;
      if (!db) return;
      const asked = db.views.find((v) => v.id === viewId)?.config;
      apiClient
        .getDatabase(db.id)
        .then((fresh) => {
          const current = databaseRef.current;
          if (stopped || !fresh || !current) return;
          const mine = current.views.find((v) => v.id === viewId);
          const theirs = fresh.views.find((v) => v.id === viewId);
          // A change made here while the request ran is newer than the reply.
          if (!mine || !theirs || mine.config !== asked) return;
          if (orderText(mine.config) !== orderText(theirs.config) || hidden(mine.config) !== hidden(theirs.config))
            setDatabase(replaceView(current, theirs));
        })
        .catch(() => {});
    }, KANBAN_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [viewId, databaseRef, setDatabase]);
}
