// Avatars of everyone in the page's live collaboration, from the provider's awareness.
import { useEffect, useRef, useState } from 'react';
import type { HocuspocusProvider } from '@hocuspocus/provider';
import { useOnline } from '../offline/useOnline';
import { collaboratorAvatars, MAX_AVATARS, sameAvatars, trackActivity, type Avatar } from './pageRules';

type States = Map<number, Record<string, unknown>>;

export function Collaborators({ provider }: { provider: HocuspocusProvider }) {
  const [known, setAvatars] = useState<Avatar[]>([]);
  // Cut off from the service, this window knows nobody's presence, its own user's included.
  const online = useOnline();
  const avatars = online ? known : known.map((a) => ({ ...a, active: false }));
  const activity = useRef(new Map<number, number>());

  useEffect(() => {
    const awareness = provider.awareness;
    if (!awareness) return;
    const update = () => {
      const states = awareness.getStates() as States;
      const now = Date.now();
      activity.current = trackActivity(activity.current, states, now);
      const next = collaboratorAvatars(states, activity.current, now);
      setAvatars((shown) => (sameAvatars(shown, next) ? shown : next));
    };
    update();
    awareness.on('change', update);
    return () => awareness.off('change', update);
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
            {a.active && <span className="absolute inset-0 animate-ping rounded-full bg-green-400" />}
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
