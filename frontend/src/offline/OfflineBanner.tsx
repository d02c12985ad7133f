// The banner across the top of the window while the service cannot be reached.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { X } from 'lucide-react';
import { connectivityMonitor, followMonitor, type ConnectivityMonitor } from './connectivityMonitor';
import { bannerOnMonitor, bannerVisible, initialBannerState } from './syncIndicators';

export function OfflineBanner({ monitor = connectivityMonitor }: { monitor?: ConnectivityMonitor }) {
  const { t } = useTranslation('common');
  const [state, setState] = useState(() => initialBannerState(monitor.isOnline()));

  useEffect(() => followMonitor(monitor, (online) => setState((s) => bannerOnMonitor(s, online))), [monitor]);

  if (!bannerVisible(state)) return null;
  return (
    <div
      role="status"
      aria-live="polite"
      className="relative z-50 flex items-center justify-center gap-3 bg-amber-100 px-4 py-2 text-sm text-amber-900"
    >
      <span>{t('offlineBanner.message')}</span>
      <button
        type="button"
        aria-label={t('close')}
        title={t('close')}
        className="absolute right-3 rounded p-1 hover:bg-amber-200"
        onClick={() => setState((s) => ({ ...s, dismissed: true }))}
      >
        <X size={14} />
      </button>
    </div>
  );
}
