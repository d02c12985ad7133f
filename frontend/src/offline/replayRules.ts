// What the replay does with an entry that failed: mark it failed and go on, or stop the run.
import { messageOf, PendingRecordError, ServiceUnusableError, statusOf } from '../api/errors';

export type FailureAction = 'skip' | 'stop';

/**
 * A 4xx verdict (other than 408 and 429) will not change by sending the entry again soon: mark it
 * and go on. 408, 429, 5xx and network failures mean the service is not usable now: stop. Errors
 * without a status (the local commands') are judged by their text. A reply that is not our
 * service's stops the run; an entry naming a record whose create was refused waits for it.
 */
export function failureAction(error: unknown): FailureAction {
  if (error instanceof PendingRecordError) return 'skip';
  if (error instanceof ServiceUnusableError) return 'stop';
  const status = statusOf(error);
  if (status !== undefined) {
    return status >= 400 && status < 500 && status !== 408 && status !== 429 ? 'skip' : 'stop';
  }
  const message = messageOf(error);
  return message.includes('HTTP 4') || message.includes('not found') || message.includes('forbidden') ? 'skip' : 'stop';
}
