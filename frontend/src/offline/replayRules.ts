// What the replay does with an entry that failed: mark it failed and go on, or stop the run.
import { messageOf, statusOf } from '../api/errors';

export type FailureAction = 'skip' | 'stop';

/**
 * A 4xx verdict (other than 408 and 429) will not change by sending the entry again soon: mark it
 * and go on. 408, 429, 5xx and network failures mean the service is not usable now: stop. Errors
 * without a status (the local commands') are judged by their text.
 */
export function failureAction(error: unknown): FailureAction {
  const status = statusOf(error);
  if (status !== undefined) {
    return status >= 400 && status < 500 && status !== 408 && status !== 429 ? 'skip' : 'stop';
  }
  const message = messageOf(error);
  return message.includes('HTTP 4') || message.includes('not found') || message.includes('forbidden') ? 'skip' : 'stop';
}
