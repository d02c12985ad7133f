// Pending cell edits per row: edits within 300 ms of each other travel in one update with only the
// changed cells. A failed save keeps its cells pending, reports "failed" and tries again, so an
// edit is never left "saving" for ever; `flush` sends everything at once (the view is closing).
import type { JsonObject } from '../../api';
import { CELL_SAVE_DELAY_MS } from './table/tableRules';

export type CellSaveStatus = 'saving' | 'saved' | 'failed';
export const RETRY_DELAY_MS = 5_000;

export interface RowSaveQueueOptions {
  save(rowId: string, cells: JsonObject): Promise<unknown>;
  onStatus(status: CellSaveStatus): void;
  onSaved?(rowId: string): void;
  delayMs?: number;
  retryMs?: number;
}

export class RowSaveQueue {
  private readonly pending = new Map<string, JsonObject>();
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  // The save under way per row, settled either way, so a flush can wait for it.
  private readonly inFlight = new Map<string, Promise<void>>();

  constructor(private readonly options: RowSaveQueueOptions) {}

  edit(rowId: string, propertyId: string, value: unknown): void {
    this.pending.set(rowId, { ...(this.pending.get(rowId) ?? {}), [propertyId]: value });
    this.options.onStatus('saving');
    this.schedule(rowId, this.options.delayMs ?? CELL_SAVE_DELAY_MS);
  }

  hasPending(rowId?: string): boolean {
    return rowId === undefined ? this.pending.size > 0 : this.pending.has(rowId);
  }

  /** Sends every row's pending cells now; a row with a save under way follows it. */
  async flush(): Promise<void> {
    const rows = new Set([...this.pending.keys(), ...this.inFlight.keys()]);
    await Promise.all(
      [...rows].map(async (rowId) => {
        await this.inFlight.get(rowId);
        await this.send(rowId);
      }),
    );
  }

  private schedule(rowId: string, ms: number): void {
    clearTimeout(this.timers.get(rowId));
    this.timers.set(
      rowId,
      setTimeout(() => void this.send(rowId), ms),
    );
  }

  private async send(rowId: string): Promise<void> {
    clearTimeout(this.timers.get(rowId));
    this.timers.delete(rowId);
    const cells = this.pending.get(rowId);
    if (!cells) return;
    if (this.inFlight.has(rowId)) {
      // One update per row at a time; the edits made meanwhile follow it.
      this.schedule(rowId, this.options.delayMs ?? CELL_SAVE_DELAY_MS);
      return;
    }
    this.pending.delete(rowId);
    const saved = this.options.save(rowId, cells);
    this.inFlight.set(
      rowId,
      saved.then(
        () => undefined,
        () => undefined,
      ),
    );
    try {
      await saved;
      this.inFlight.delete(rowId);
      this.options.onSaved?.(rowId);
      if (this.pending.size === 0 && this.inFlight.size === 0) this.options.onStatus('saved');
    } catch {
      this.inFlight.delete(rowId);
      // Newer edits of the same cells win over the failed ones.
      this.pending.set(rowId, { ...cells, ...(this.pending.get(rowId) ?? {}) });
      this.options.onStatus('failed');
      this.schedule(rowId, this.options.retryMs ?? RETRY_DELAY_MS);
    }
  }
}
