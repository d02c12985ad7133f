// Links from notifications: `openComment` and `highlightMention` are handled 400 ms after the page
// or the address changes and then taken off the address. The mention search outlives that change
// of address; it ends when the chip is found, the time runs out or another page opens.
import { useEffect, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { blinkMention, findMentionChip, searchForMention } from './mentionSearch';

const DEEP_LINK_DELAY_MS = 400;

export function useDeepLinks(pageId: string, onOpenComment?: (commentId: string) => void): void {
  const [searchParams, setSearchParams] = useSearchParams();
  const [mention, setMention] = useState<{ pageId: string; userId: string; seq: number } | null>(null);

  useEffect(() => {
    const commentId = searchParams.get('openComment');
    const mentionId = searchParams.get('highlightMention');
    if (!commentId && !mentionId) return;
    const start = setTimeout(() => {
      const next = new URLSearchParams(searchParams);
      next.delete('openComment');
      next.delete('highlightMention');
      setSearchParams(next, { replace: true });
      if (commentId) onOpenComment?.(commentId);
      if (mentionId) setMention((m) => ({ pageId, userId: mentionId, seq: (m?.seq ?? 0) + 1 }));
    }, DEEP_LINK_DELAY_MS);
    return () => clearTimeout(start);
  }, [pageId, searchParams, setSearchParams, onOpenComment]);

  const active = mention && mention.pageId === pageId ? mention : null;
  useEffect(() => {
    if (!active) return;
    return searchForMention({
      find: () => findMentionChip(document, active.userId),
      onFound: (chip) => blinkMention(chip),
    });
  }, [active]);
}
