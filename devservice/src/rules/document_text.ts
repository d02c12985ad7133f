// Plain text of an editor document, for search and headlines.

export function documentText(doc: unknown): string {
  const parts: string[] = [];
  const walk = (node: unknown): void => {
    if (typeof node !== "object" || node === null) return;
    const n = node as { text?: unknown; content?: unknown; type?: unknown };
    if (typeof n.text === "string") parts.push(n.text);
    if (Array.isArray(n.content)) {
      for (const child of n.content) walk(child);
      if (n.type !== "text" && n.type !== "doc") parts.push("\n");
    }
  };
  walk(doc);
  return parts
    .join("")
    .replace(/[ \t]*\n[\s]*/g, "\n")
    .trim()
    .replace(/\n/g, " ");
}

/** A short plain-text excerpt around the first match of the query (the start when it does not occur). */
export function headline(text: string, query: string, width = 120): string {
  const index = text.toLowerCase().indexOf(query.toLowerCase());
  if (index < 0 || text.length <= width) return text.slice(0, width);
  const start = Math.max(0, index - Math.floor((width - query.length) / 2));
  const end = Math.min(text.length, start + width);
  return (start > 0 ? "…" : "") + text.slice(start, end) + (end < text.length ? "…" : "");
}
