// Starts the silent desktop update once per load; renders nothing.
import { useEffect } from 'react';
import { runDesktopUpdater } from '../app/desktopUpdater';

export function DesktopUpdater() {
  useEffect(() => {
    void runDesktopUpdater();
  }, []);
  return null;
}
