// The peek panel's saves: the page view's autosave (one merged save 600 ms after the last change,
// in order, retried after a failure), sent at once when the panel closes or the window goes away.
import { useQueryClient } from '@tanstack/react-query';
import type { JSONContent } from '@tiptap/react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { apiClient } from '../api/client';
import type { JsonObject, Page, UpdatePageParams } from '../api/types';
import { flushOnLeave } from '../app/flushRegistry';
import { queryKeys } from '../app/queryClient';
import { Autosave, type SaveStatus } from '../pages/autosave';

export const PEEK_SAVE_DELAY_MS = 600;

export interface PeekSave {
  /** "failed" reads as idle here: the panel shows no save errors. */
  status: Exclude<SaveStatus, 'failed'>;
  change(fields: Pick<UpdatePageParams, 'title' | 'icon'>): void;
  changeContent(doc: JSONContent): void;
  /** The content to open the editor with. */
  content: JSONContent | null;
}

export function usePeekSave(pageId: string, page: Page | undefined, editable: boolean): PeekSave {
  const qc = useQueryClient();
  const [status, setStatus] = useState<SaveStatus>('idle');
  // The last document the editor reported: a save reply must not roll the cached page back.
  const localContent = useRef<JsonObject | null>(null);

  const autosave = useMemo(
    () =>
      new Autosave({
        save: (changes) => apiClient.updatePage(pageId, changes),
        onSaved: (reply) => {
          qc.setQueryData<Page>(queryKeys.page(pageId), { ...reply, content: localContent.current ?? reply.content });
          void qc.invalidateQueries({ queryKey: ['pages'] });
        },
        onStatus: setStatus,
        delayMs: PEEK_SAVE_DELAY_MS,
      }),
    [pageId, qc],
  );
  useEffect(() => {
    const stop = flushOnLeave(() => autosave.flush());
    return () => {
      stop();
      // Closing the panel sends what is still waiting instead of dropping it.
      autosave.dispose();
    };
  }, [autosave]);

  const allowed = !!page && editable;
  const change = useCallback(
    (fields: Pick<UpdatePageParams, 'title' | 'icon'>) => {
      if (!allowed) return;
      qc.setQueryData<Page>(queryKeys.page(pageId), (p) => (p ? { ...p, ...fields } : p));
      void autosave.change(fields);
    },
    [allowed, autosave, pageId, qc],
  );
  const changeContent = useCallback(
    (doc: JSONContent) => {
      if (!allowed) return;
      localContent.current = doc as JsonObject;
      void autosave.change({ content: doc as JsonObject });
    },
    [allowed, autosave],
  );

  return {
    status: status === 'failed' ? 'idle' : status,
    change,
    changeContent,
    content: (localContent.current ?? page?.content ?? null) as JSONContent | null,
  };
}
