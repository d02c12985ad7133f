// Repeating work of the whole web application on one clock: each job falls due at the multiples of
// its period counted from one origin (the epoch of the wall clock), and one timer serves every job. Jobs whose
// times meet (the 10 s reachability check, the 30 s unread count, the 60 s version poll) then run in
// one wake of the page instead of one each, so a window left alone wakes its engine as seldom as the
// periods allow. A job keeps its period; its first run comes at the first multiple after it starts.

export interface TickClock {
  /** Milliseconds from the origin that every job counts from. */
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface Ticks {
  /** Runs `job` at every multiple of `periodMs` from the clock's origin, until the returned stop. */
  every(periodMs: number, job: () => void): () => void;
}

/**
 * A timer may wake the page a little before the clock it is read against says the time has come
 * (the page's clock is coarsened); jobs due this close run in this wake instead of another.
 */
export const EARLY_WAKE_MS = 20;

interface Job {
  periodMs: number;
  run: () => void;
  dueAt: number;
}

const nextMultiple = (periodMs: number, after: number) => (Math.floor(after / periodMs) + 1) * periodMs;

export function createTicks(clock: TickClock): Ticks {
  const jobs = new Set<Job>();
  let timer: unknown = null;
  let armedFor = Infinity;

  // Armed anew whenever a job comes or goes (rare), so the timer is always one of the current timer
  // functions; a wake keeps the timer when its time stays.
  const arm = (again: boolean) => {
    let next = Infinity;
    for (const job of jobs) next = Math.min(next, job.dueAt);
    if (next === armedFor && !again) return;
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
    armedFor = next;
    if (next !== Infinity) timer = clock.setTimeout(wake, Math.max(0, next - clock.now()));
  };

  const wake = () => {
    const armedAt = armedFor;
    timer = null;
    armedFor = Infinity;
    const now = clock.now();
    // The wall clock was set back while the timer ran: its times now lie too far ahead, and each
    // job counts again from now.
    if (armedAt > now + EARLY_WAKE_MS) for (const job of jobs) job.dueAt = nextMultiple(job.periodMs, now);
    const due = [...jobs].filter((job) => job.dueAt <= now + EARLY_WAKE_MS);
    // A page that slept past several due times runs each job once, then goes on from now.
    for (const job of due) job.dueAt = nextMultiple(job.periodMs, Math.max(now, job.dueAt));
    arm(false);
    let failure: { error: unknown } | null = null;
    for (const job of due) {
      // Stopped by an earlier job of this wake.
      if (!jobs.has(job)) continue;
      try {
        job.run();
      } catch (error) {
        failure ??= { error };
      }
    }
    // One job's fault neither stops the others nor goes unseen.
    if (failure) {
      const { error } = failure;
      queueMicrotask(() => {
        throw error;
      });
    }
  };

  return {
    every(periodMs, run) {
      if (!(periodMs > 0)) throw new RangeError(`a period must be above 0 ms, not ${periodMs}`);
      const job: Job = { periodMs, run, dueAt: nextMultiple(periodMs, clock.now()) };
      jobs.add(job);
      arm(true);
      return () => {
        jobs.delete(job);
        arm(true);
      };
    },
  };
}

/** The page's one clock of repeating work. */
export const sharedTicks = createTicks({
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});
