// The one shared client of the application, created when the application module loads; its
// constructor starts the connectivity monitor, the replay listener and the collaborative-cache
// janitor.
import { DesktopApiClient } from '../offline/desktopApiClient';

export const apiClient = new DesktopApiClient();
