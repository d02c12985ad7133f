// An assistant reply as safe DOM nodes (never re-parsed HTML), with page chips.
import { useLayoutEffect, useRef } from 'react';
import { renderAssistantMarkdown, type ChipPage } from './assistantMarkdown';

export function AssistantMarkdown({ content, pages }: { content: string; pages: readonly ChipPage[] }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    ref.current?.replaceChildren(renderAssistantMarkdown(content, pages));
  }, [content, pages]);
  return <div ref={ref} className="assistant-markdown text-sm leading-relaxed" data-testid="assistant-markdown" />;
}
