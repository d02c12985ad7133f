export function loadClipboardCorpus(): {
  dir: string;
  vectors: Array<{ title: string; payload: string }>;
  clipboards: Array<{ name: string; html: string }>;
} | null;
