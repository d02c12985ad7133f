// Looking for a mention chip that may not be on the page yet (the editor and the shared document
// fill in after the page opens): look now, then every 300 ms, until found or the time runs out.
export const MENTION_RETRY_MS = 300;
export const MENTION_SEARCH_MS = 10_000;

export interface MentionSearch {
  find(): HTMLElement | null;
  onFound(chip: HTMLElement): void;
  now?: () => number;
  retryMs?: number;
  timeoutMs?: number;
}

/** Starts looking; the returned function stops it (a new page, a new link). */
export function searchForMention({
  find,
  onFound,
  now = Date.now,
  retryMs = MENTION_RETRY_MS,
  timeoutMs = MENTION_SEARCH_MS,
}: MentionSearch): () => void {
  const until = now() + timeoutMs;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;
  const look = () => {
    timer = null;
    if (stopped) return;
    const chip = find();
    if (chip) onFound(chip);
    else if (now() < until) timer = setTimeout(look, retryMs);
  };
  look();
  return () => {
    stopped = true;
    if (timer) clearTimeout(timer);
  };
}

export function findMentionChip(root: ParentNode, userId: string): HTMLElement | null {
  return (
    Array.from(root.querySelectorAll<HTMLElement>('[data-mention-user-id]')).find(
      (el) => el.dataset.mentionUserId === userId,
    ) ?? null
  );
}

/** Centres the chip and restarts its blink, which ends after 2 s. */
export function blinkMention(chip: HTMLElement, blinkMs = 2000): void {
  chip.scrollIntoView({ behavior: 'smooth', block: 'center' });
  chip.classList.remove('mention-blink');
  void chip.offsetWidth;
  chip.classList.add('mention-blink');
  setTimeout(() => chip.classList.remove('mention-blink'), blinkMs);
}
