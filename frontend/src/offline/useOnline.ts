// Whether the workspace service can be reached, as a React state that follows the connectivity
// monitor: for views that show presence, which means nothing while this window is cut off.
import { useEffect, useState } from 'react';
import { connectivityMonitor, followMonitor, type ConnectivityMonitor } from './connectivityMonitor';

export function useOnline(monitor: ConnectivityMonitor = connectivityMonitor): boolean {
  const [online, setOnline] = useState(() => monitor.isOnline());
  useEffect(() => followMonitor(monitor, setOnline), [monitor]);
  return online;
}
