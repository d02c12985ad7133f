// Rules of the panels around a page: version labels, the share dialog's checks and public link,
// comment counts and lookup, ages, table-of-contents entries and the PDF export's settings.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Comment, Share } from '../../api';
import { SCREEN_ONLY_SELECTOR } from '../../components/screenOnly';

// Versions

export type VersionLabel = { kind: 'current' } | { kind: 'numbered'; number: number };

/** The first row is the current version; row i of n is version n − i. */
export function versionLabel(index: number, count: number): VersionLabel {
  return index === 0 ? { kind: 'current' } : { kind: 'numbered', number: count - index };
}

// Sharing

export type EmailCheck = { ok: true; email: string } | { ok: false; error: string };

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function checkEmail(raw: string): EmailCheck {
  const email = raw.trim();
  if (!email) return { ok: false, error: 'Email is required' };
  if (!EMAIL.test(email)) return { ok: false, error: 'Please enter a valid email address' };
  return { ok: true, email };
}

/** The public link share is the first share with a token; the others are people. */
export function splitShares(shares: readonly Share[]): { link: Share | null; people: Share[] } {
  return { link: shares.find((s) => !!s.token) ?? null, people: shares.filter((s) => !s.token) };
}

export function shareInitial(share: Pick<Share, 'user_email' | 'user_name'>): string {
  const source = share.user_email || share.user_name;
  return source ? source.charAt(0).toUpperCase() : '?';
}

export function shareName(share: Pick<Share, 'user_email' | 'user_name'>): string {
  return share.user_email || share.user_name || 'Unknown';
}

/** The address under which people outside the program open the page. */
export function publicLink(siteUrl: string, token: string): string {
  return `${siteUrl.replace(/\/+$/, '')}/shared/${encodeURIComponent(token)}`;
}

export type ShareWarning = 'database' | 'inlineDatabases' | null;

export function shareWarning(isDatabase: boolean, content: unknown): ShareWarning {
  if (isDatabase) return 'database';
  return content && JSON.stringify(content).includes('"type":"databaseBlock"') ? 'inlineDatabases' : null;
}

// Comments

export function openCount(comments: readonly Comment[]): number {
  return comments.filter((c) => !c.resolved_at).length;
}

export function resolvedCount(comments: readonly Comment[]): number {
  return comments.filter((c) => !!c.resolved_at).length;
}

export function visibleComments(comments: readonly Comment[], showResolved: boolean): Comment[] {
  return showResolved ? [...comments] : comments.filter((c) => !c.resolved_at);
}

/** The thread that holds a comment (itself or one of its replies), or null. */
export function threadOf(comments: readonly Comment[], commentId: string): Comment | null {
  return comments.find((c) => c.id === commentId || (c.replies ?? []).some((r) => r.id === commentId)) ?? null;
}

export function initialOf(name: string | null | undefined): string {
  return name ? name.charAt(0).toUpperCase() : '?';
}

/** A comment's age, in the panel's own words. */
export function commentAge(iso: string, now: number): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return '';
  const seconds = Math.floor((now - at) / 1000);
  if (seconds < 60) return 'just now';
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3600)}h ago`;
  return `${Math.floor(seconds / 86_400)}d ago`;
}

// Table of contents

export interface TocEntry {
  level: number;
  text: string;
  pos: number;
}

export function tocEntries(doc: PmNode): TocEntry[] {
  const out: TocEntry[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name !== 'heading') return true;
    const text = node.textContent;
    if (text.trim()) out.push({ level: Number(node.attrs.level) || 1, text, pos });
    return false;
  });
  return out;
}

export const tocIndentPx = (level: number): number => (level - 1) * 12;

// PDF export

export type PdfMargins = 'printing' | 'full';
export const PDF_CONFIG_KEY = 'ombry:pdf-export-config';

export function readPdfMargins(stored: string | null): PdfMargins {
  try {
    const value = stored ? (JSON.parse(stored) as { margins?: unknown }).margins : undefined;
    return value === 'full' ? 'full' : 'printing';
  } catch {
    return 'printing';
  }
}

export function pdfFileName(title: string): string {
  const base = title.trim() || 'Untitled';
  return `${base.replace(/[/\\?%*:|"<>]/g, '-')}.pdf`;
}

// What the export leaves out: the marked controls and the editor's drag handles and drop marks.
const LEFT_OUT = `${SCREEN_ONLY_SELECTOR}, .drag-handle, .drag-drop-indicator, .drag-handle-target-highlight`;

/** Whether the export leaves `element` out of the PDF. */
export function leftOutOfPdf(element: Element): boolean {
  return element.matches(LEFT_OUT);
}

export function pdfOptions(margins: PdfMargins, filename: string, windowWidth: number) {
  return {
    margin: margins === 'printing' ? 20 : 0,
    filename,
    image: { type: 'jpeg' as const, quality: 0.95 },
    html2canvas: { scale: 2, useCORS: true, scrollY: 0, windowWidth, ignoreElements: leftOutOfPdf },
    jsPDF: { unit: 'mm', format: 'a4', orientation: 'portrait' as const },
    pagebreak: { mode: ['avoid-all', 'css', 'legacy'] },
  };
}
