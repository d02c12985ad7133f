// Reading and writing a page's document for the tools: the open editor's document when the page is
// open (it may hold unsaved edits; its saving and collaboration carry changes), else the service's
// copy. Every document is checked against the editor's schema before it is set.
import type { JSONContent } from '@tiptap/core';
import type { Page } from '../../api/types';
import type { AssistantApi } from '../assistantApi';
import { appendBlocks } from '../contentFormat';
import { documentProblem } from '../documentCheck';
import type { AssistantContext, ToolOutcome } from '../types';
import { fail } from './toolRules';

/** The open page's editor when the page is the open one. */
export function openEditor(pageId: string, ctx: AssistantContext) {
  const editor = ctx.editor;
  return ctx.currentPageId === pageId && editor && !editor.isDestroyed ? editor : null;
}

/** The page's document; `page` is the service's record when it was read from there. */
export async function readBlocks(
  pageId: string,
  ctx: AssistantContext,
  api: AssistantApi,
): Promise<{ doc: JSONContent; page: Page | null }> {
  const editor = openEditor(pageId, ctx);
  if (editor) return { doc: editor.getJSON(), page: null };
  const page = await api.getPage(pageId);
  return { doc: (page.content as JSONContent | undefined) ?? { type: 'doc', content: [] }, page };
}

const refused = (problem: string): ToolOutcome =>
  fail(`The content was not written: it does not fit the page format (${problem}). The page was left unchanged.`);

/** Writes a whole document; a failure outcome when the schema refuses it, else null. */
export async function writeDocument(
  pageId: string,
  doc: JSONContent,
  ctx: AssistantContext,
  api: AssistantApi,
): Promise<ToolOutcome | null> {
  const editor = openEditor(pageId, ctx);
  const problem = documentProblem(doc, editor);
  if (problem) return refused(problem);
  if (editor) editor.commands.setContent(doc, true);
  else await api.updatePage(pageId, { content: doc as Page['content'] });
  return null;
}

/**
 * Adds blocks at the end of a page: inserted into the open editor, or joined to the stored blocks
 * and written back. `page` is the stored record (null for the open page).
 */
export async function appendToPage(
  pageId: string,
  blocks: JSONContent[],
  ctx: AssistantContext,
  api: AssistantApi,
): Promise<{ page: Page | null } | { failure: ToolOutcome }> {
  const editor = openEditor(pageId, ctx);
  if (editor) {
    const problem = documentProblem(appendBlocks(editor.getJSON(), blocks), editor);
    if (problem) return { failure: refused(problem) };
    editor.commands.insertContentAt(editor.state.doc.content.size, blocks);
    return { page: null };
  }
  const page = await api.getPage(pageId);
  const failure = await writeDocument(
    pageId,
    appendBlocks((page.content as JSONContent | undefined) ?? { type: 'doc' }, blocks),
    ctx,
    api,
  );
  return failure ? { failure } : { page };
}
