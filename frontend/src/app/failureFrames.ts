// Failures that the query and mutation caches keep hold no stack frames. The engine keeps every
// frame an error was made on (each function with its scope, and the object it ran on) until its
// stack is first read as text. A failed request's frames reach the screen that asked for it (its
// state, and with it the page's editor), and the next failure of the same query reaches the
// observer that still shows the one before: every visit of a page whose requests failed, as they
// do offline, kept the screens of all earlier visits.
import type { MutationCache, QueryCache } from '@tanstack/react-query';

/** Reads the stack as text once, after which the error no longer holds the frames it was made on. */
export function dropStackFrames(error: unknown): void {
  if (error instanceof Error) void error.stack;
}

/** Drops the frames of every failure, retried or final, as the caches take it; returns the unsubscribe. */
export function dropFramesOfCachedFailures(queries: QueryCache, mutations: MutationCache): () => void {
  const offQueries = queries.subscribe((event) => {
    if (event.type !== 'updated') return;
    if (event.action.type === 'failed' || event.action.type === 'error') dropStackFrames(event.action.error);
  });
  const offMutations = mutations.subscribe((event) => {
    if (event.type !== 'updated') return;
    if (event.action.type === 'failed' || event.action.type === 'error') dropStackFrames(event.action.error);
  });
  return () => {
    offQueries();
    offMutations();
  };
}
