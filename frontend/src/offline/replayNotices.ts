// Telling the user which offline changes gave way at replay to later changes made on another
// device, and which row deleted offline was kept because someone edited it later. Script thread.
import i18n from '../i18n';
import { toast } from '../stores/toastStore';

export interface ReplayNotice {
  kind: 'title' | 'cell' | 'rowKept';
  /** The title that was not kept; the names of the cells that were not. */
  name: string;
}

// Long enough to be read after a reconnect, when the user may look elsewhere.
const NOTICE_MS = 12_000;

const MESSAGE_KEYS: Record<ReplayNotice['kind'], string> = {
  title: 'common:syncConflict.titleLost',
  cell: 'common:syncConflict.cellLost',
  rowKept: 'common:syncConflict.rowKept',
};

/** One notification per kind, with how many changes it covers. */
export function replayNoticeMessages(notices: readonly ReplayNotice[]): string[] {
  const byKind = new Map<ReplayNotice['kind'], ReplayNotice[]>();
  for (const notice of notices) byKind.set(notice.kind, [...(byKind.get(notice.kind) ?? []), notice]);
  return [...byKind].map(([kind, list]) =>
    i18n.t(MESSAGE_KEYS[kind], { count: list.length, name: list.map((n) => n.name).join(', ') }),
  );
}

export function announceReplayNotices(notices: readonly ReplayNotice[]): void {
  for (const message of replayNoticeMessages(notices)) toast.info(message, undefined, NOTICE_MS);
}
