// The URL policy of this build: the service it talks to and this platform's local file URLs.
import { API_URL } from '../../config';
import { localFileUrl } from '../../native/bridge';
import type { UrlPolicy } from './mediaUrls';

export function appUrlPolicy(): UrlPolicy {
  return { serviceBase: API_URL, localFilePrefix: localFileUrl(''), development: import.meta.env.DEV };
}
