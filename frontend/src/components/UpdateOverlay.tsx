// Shown when a newer web application has been deployed: a short "Updating" screen, then a reload.
import { useEffect, useRef, useState } from 'react';

export const RELOAD_DELAY_MS = 2_000;
const DOT_INTERVAL_MS = 400;

const reloadPage = () => window.location.reload();

export function UpdateOverlay({ reload = reloadPage }: { reload?: () => void }) {
  const [dots, setDots] = useState(0);
  // The reload is timed from when the overlay appeared, not from its latest re-render.
  const reloadRef = useRef(reload);
  reloadRef.current = reload;
  useEffect(() => {
    const tick = setInterval(() => setDots((d) => (d + 1) % 4), DOT_INTERVAL_MS);
    const timer = setTimeout(() => reloadRef.current(), RELOAD_DELAY_MS);
    return () => {
      clearInterval(tick);
      clearTimeout(timer);
    };
  }, []);
  return (
    <div
      className="fixed inset-0 z-[100] flex flex-col items-center justify-center bg-white"
      data-testid="update-overlay"
    >
      <img src="/logo-small.png" alt="" className="h-12 w-12 animate-pulse" />
      <p className="mt-4 text-lg font-medium text-ink-900">
        Updating<span className="inline-block w-6 text-left">{'.'.repeat(dots)}</span>
      </p>
      <div className="mt-3 h-1 w-48 overflow-hidden rounded-full bg-ink-100">
        <div className="update-bar h-full bg-indigo-500" />
      </div>
      <p className="mt-3 text-sm text-ink-500">A new version is available</p>
    </div>
  );
}
