// Autosave of a page: changes merge into one pending set and go out 600 ms after the last one.
// A failed save keeps its changes pending (newer values win), reports "failed" and tries again;
// one save is in flight at a time so writes reach the service in order.
import type { Page, UpdatePageParams } from '../api';

export type SaveStatus = 'idle' | 'saving' | 'saved' | 'failed';

export interface AutosaveOptions {
  save: (changes: UpdatePageParams) => Promise<Page>;
  onSaved: (page: Page) => void;
  onStatus: (status: SaveStatus) => void;
  delayMs?: number;
  retryMs?: number;
  savedResetMs?: number;
}

interface Waiter {
  resolve: () => void;
}

export class Autosave {
  private pending: UpdatePageParams = {};
  private waiters: Waiter[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;
  private resetTimer: ReturnType<typeof setTimeout> | null = null;
  private inFlight: Promise<void> | null = null;
  private readonly delayMs: number;
  private readonly retryMs: number;
  private readonly savedResetMs: number;

  constructor(private readonly options: AutosaveOptions) {
    this.delayMs = options.delayMs ?? 600;
    this.retryMs = options.retryMs ?? 5000;
    this.savedResetMs = options.savedResetMs ?? 2000;
  }

  get hasPending(): boolean {
    return Object.keys(this.pending).length > 0;
  }

  /** Merges a change; resolves once a save holding it has succeeded. */
  change(fields: UpdatePageParams): Promise<void> {
    this.pending = { ...this.pending, ...fields };
    this.setStatus('saving');
    this.schedule(this.delayMs);
    return new Promise((resolve) => this.waiters.push({ resolve }));
  }

  /** Sends the pending changes now (leaving the page, closing the window). */
  flush(): Promise<void> {
    this.clearTimer();
    return this.run();
  }

  /** Manual save: the pending changes plus the given fields, sent now. Rejects on failure. */
  async saveNow(fields: UpdatePageParams): Promise<Page> {
    this.clearTimer();
    if (this.inFlight) await this.inFlight;
    const changes = { ...this.pending, ...fields };
    const waiters = this.take();
    this.setStatus('saving');
    try {
      const page = await this.options.save(changes);
      this.succeeded(page, waiters);
      return page;
    } catch (error) {
      this.restore(changes, waiters);
      this.setStatus('failed');
      this.schedule(this.retryMs);
      throw error;
    }
  }

  dispose(): void {
    this.clearTimer();
    if (this.resetTimer) clearTimeout(this.resetTimer);
    if (this.hasPending) void this.run();
  }

  private schedule(ms: number): void {
    this.clearTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run();
    }, ms);
  }

  private clearTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private take(): Waiter[] {
    this.pending = {};
    return this.waiters.splice(0);
  }

  private restore(changes: UpdatePageParams, waiters: Waiter[]): void {
    // Changes made while the save was out are newer than the ones that failed.
    this.pending = { ...changes, ...this.pending };
    this.waiters.unshift(...waiters);
  }

  private succeeded(page: Page, waiters: Waiter[]): void {
    this.options.onSaved(page);
    waiters.forEach((w) => w.resolve());
    if (this.hasPending) return;
    this.setStatus('saved');
    if (this.resetTimer) clearTimeout(this.resetTimer);
    this.resetTimer = setTimeout(() => {
      this.resetTimer = null;
      if (!this.hasPending && !this.inFlight) this.setStatus('idle');
    }, this.savedResetMs);
  }

  private async run(): Promise<void> {
    if (this.inFlight) {
      await this.inFlight;
      if (this.hasPending && !this.timer) return this.run();
      return;
    }
    if (!this.hasPending) return;
    const changes = this.pending;
    const waiters = this.take();
    this.inFlight = (async () => {
      try {
        const page = await this.options.save(changes);
        this.inFlight = null;
        this.succeeded(page, waiters);
      } catch {
        this.inFlight = null;
        this.restore(changes, waiters);
        this.setStatus('failed');
        this.schedule(this.retryMs);
      }
    })();
    await this.inFlight;
    if (this.hasPending && !this.timer) this.schedule(this.delayMs);
  }

  private setStatus(status: SaveStatus): void {
    if (status !== 'saved' && this.resetTimer) {
      clearTimeout(this.resetTimer);
      this.resetTimer = null;
    }
    this.options.onStatus(status);
  }
}
