// The one shared client of the application.
import { ServerApiClient } from './serverApiClient';

export const apiClient = new ServerApiClient();
