// Avatars of everyone in the page's live collaboration, from the provider's awareness.
import { useEffect, useRef, useState } from 'react';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { useOnline } from '../offline/useOnline';
import {
  collaboratorAvatars,
  MAX_AVATARS,
  sameAvatars,
  trackActivity,
  trackActs,
  withPulses,
  type Avatar,
} from './pageRules';

type States = Map<number, Record<string, unknown>>;
interface AwarenessChange {
  added: number[];
  updated: number[];
  removed: number[];
}

export function Collaborators({ provider }: { provider: HocuspocusProvider }) {
  const [known, setAvatars] = useState<Avatar[]>([]);
  // Cut off from the service, this window knows nobody's presence, its own user's included.
  const online = useOnline();
  const avatars = online ? known : known.map((a) => ({ ...a, active: false, pulsing: false }));
  const activity = useRef(new Map<number, number>());
  const acts = useRef(new Map<number, number>());

  useEffect(() => {
    const awareness = provider.awareness;
    if (!awareness) return;
    // The list as of the latest awareness change; only the rings follow the clock.
    let listed: Avatar[] = [];
    let ringTimer: ReturnType<typeof setTimeout> | undefined;
    const show = () => {
      clearTimeout(ringTimer);
      const { avatars: next, stopsInMs } = withPulses(listed, acts.current, Date.now());
      setAvatars((shown) => (sameAvatars(shown, next) ? shown : next));
      if (stopsInMs !== null) ringTimer = setTimeout(show, stopsInMs + 1);
    };
    const update = (change?: AwarenessChange) => {
      const states = awareness.getStates() as States;
      const now = Date.now();
      activity.current = trackActivity(activity.current, states, now);
      acts.current = trackActs(acts.current, change ? [...change.added, ...change.updated] : [], states, now);
      listed = collaboratorAvatars(states, activity.current, now);
      show();
    };
    update();
    awareness.on('change', update);
    return () => {
      awareness.off('change', update);
      clearTimeout(ringTimer);
    };
  }, [provider]);

  if (avatars.length === 0) return null;
  const shown = avatars.slice(0, MAX_AVATARS);
  const more = avatars.length - shown.length;
  return (
    <div className="flex items-center -space-x-1.5" title="Collaborators online" data-testid="collaborators">
      {shown.map((a) => (
        <div
          key={a.clientId}
          className={`relative flex h-7 w-7 items-center justify-center rounded-full border-2 border-white text-xs font-semibold text-white ${a.active ? '' : 'opacity-65'}`}
          style={{ backgroundColor: a.color }}
          title={`${a.name}${a.active ? ' (active)' : ' (idle)'}`}
          data-testid="collaborator-avatar"
        >
          {a.initial}
          <span
            className={`absolute -bottom-0.5 -right-0.5 h-2.5 w-2.5 rounded-full border-2 border-white ${a.active ? 'bg-green-500' : 'bg-ink-400'}`}
          >
            {a.pulsing && (
              <span
                className="absolute inset-0 animate-ping rounded-full bg-green-400"
                data-testid="collaborator-ring"
              />
            )}
          </span>
        </div>
      ))}
      {more > 0 && (
        <div
          className="flex h-7 min-w-7 items-center justify-center rounded-full border-2 border-white bg-ink-200 px-1 text-xs text-ink-700"
          title={`${more} more collaborators`}
        >
          +{more}
        </div>
      )}
    </div>
  );
}
