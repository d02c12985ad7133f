// The key field's text while the user types it. The key is stored once the user has finished:
// when the field loses focus to something else on the page, or after a short pause. Storing at
// every keystroke wrote partial keys into the keyring, and the keyring's own password prompt
// could take the focus half-way and swallow the rest of the key. Script thread only.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { KeyProviderId } from '../assistant/aiCatalogue';

/** How long typing must pause before the key counts as finished. */
export const KEY_SETTLE_MS = 1000;

interface Draft {
  provider: KeyProviderId;
  text: string;
}

/**
 * `shown` is what the field shows: the text being typed, else the stored key. `store` is called
 * with the whole text, never with pieces of it.
 */
export function useKeyDraft(
  provider: KeyProviderId,
  storedKey: string,
  store: (provider: KeyProviderId, key: string) => void,
) {
  const [draft, setDraft] = useState<Draft | null>(null);
  const draftRef = useRef<Draft | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const storeRef = useRef(store);
  storeRef.current = store;

  const commit = useCallback(() => {
    clearTimeout(timer.current);
    const pending = draftRef.current;
    if (!pending) return;
    draftRef.current = null;
    storeRef.current(pending.provider, pending.text);
    setDraft(null);
  }, []);

  const type = (text: string) => {
    const next = { provider, text };
    draftRef.current = next;
    setDraft(next);
    clearTimeout(timer.current);
    timer.current = setTimeout(commit, KEY_SETTLE_MS);
  };

  // Another window (a keyring prompt) taking the focus is no sign that the user has finished:
  // the text stays, and the pause or the user's own move away stores it.
  const leave = () => {
    if (typeof document === 'undefined' || document.hasFocus()) commit();
  };

  // Leaving the screen with a key half a second after the last keystroke still stores it.
  useEffect(() => commit, [commit]);

  const typing = draft !== null && draft.provider === provider;
  return { shown: typing ? draft.text : storedKey, type, leave, commit };
}
