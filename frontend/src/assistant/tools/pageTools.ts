// The tools that act on pages: through the service client, or on the open editor when they target
// the open page (its saving and collaboration then carry the change).
import type { JSONContent } from '@tiptap/core';
import type { Page } from '../../api/types';
import type { AssistantApi } from '../assistantApi';
import { markdownToPageContent, pageContentToMarkdown } from '../contentFormat';
import type { AssistantContext, ToolOutcome } from '../types';
import type { ToolExecutor } from './executors';
import { appendToPage, openEditor, readBlocks, writeDocument } from './pageWrite';
import {
  compact,
  fail,
  indented,
  isNumber,
  isPresent,
  missing,
  ok,
  stripLeadingEmoji,
  text,
  type ToolArgs,
} from './toolRules';

const untitled = (title: string | null | undefined) => title || 'Untitled';

function databasePageRefusal(verb: string, pageId: string, ctx: AssistantContext): ToolOutcome | null {
  const page = ctx.pages.find((p) => p.id === pageId);
  if (page?.pageType !== 'database') return null;
  return fail(
    `Cannot ${verb} "${untitled(page.title)}" because it is a database page, not a document page. Database pages only display database views (table, chart, kanban, etc.) and do not support text content. To add visualizations, use create_database_view. To create a dashboard page, create a new document page with create_page and use insert_database_block to embed the database into it.`,
  );
}

const pageTitles = (ctx: AssistantContext) => ctx.pages.map((p) => ({ id: p.id, title: p.title }));

function rangeProblem(start: number, end: number, count: number): ToolOutcome | null {
  if (start >= 0 && end < count && start <= end) return null;
  return fail(`Invalid block range: ${start}-${end}. Page has ${count} blocks (indices 0-${count - 1}).`);
}

const NOT_NUMBERS = 'Missing required parameters: start_index and end_index (must be numbers)';

/** The ids of a page and of every page below it. */
function isSelfOrDescendant(candidate: string, pageId: string, pages: Page[]): boolean {
  const parentOf = new Map(pages.map((p) => [p.id, p.parent_id]));
  const seen = new Set<string>();
  for (let id: string | null | undefined = candidate; id && !seen.has(id); id = parentOf.get(id)) {
    if (id === pageId) return true;
    seen.add(id);
  }
  return false;
}

const pageSummary = (page: Page, message: string) =>
  compact({ id: page.id, title: page.title, icon: page.icon, message });

const simple = (
  run: (args: ToolArgs, ctx: AssistantContext, api: AssistantApi) => Promise<ToolOutcome>,
  check?: string[],
): ToolExecutor => ({ run, check });

export const PAGE_TOOL_EXECUTORS: Record<string, ToolExecutor> = {
  list_pages: simple(async (_args, ctx, api) => {
    const pages = await api.listPages(ctx.workspaceId);
    return ok(
      indented(
        pages.map((p) => ({
          id: p.id,
          title: untitled(p.title),
          icon: p.icon,
          parent_id: p.parent_id,
          page_type: p.page_type,
        })),
      ),
    );
  }),

  search_pages: simple(async (args, ctx, api) => {
    const hits = await api.searchPages(ctx.workspaceId, text(args.query));
    return ok(indented(hits.map((h) => ({ id: h.id, title: h.title, icon: h.icon, headline: h.headline }))));
  }),

  navigate_to_page: simple(async (args, ctx) => {
    const pageId = text(args.page_id);
    ctx.navigate(`/app/page/${encodeURIComponent(pageId)}`);
    return ok(`Navigated to page ${pageId}`);
  }),

  create_page: simple(async (args, ctx, api) => {
    const title = stripLeadingEmoji(text(args.title)) || 'Untitled';
    const page = await api.createPage(ctx.workspaceId, {
      title,
      icon: text(args.icon),
      parent_id: isPresent(args.parent_id) ? text(args.parent_id) : null,
    });
    return ok(pageSummary(page, `Created page "${page.title}" (id: ${page.id})`));
  }, []),

  update_page: simple(async (args, _ctx, api) => {
    const changes: { title?: string; icon?: string } = {};
    if (typeof args.title === 'string') changes.title = stripLeadingEmoji(args.title);
    if (typeof args.icon === 'string') changes.icon = args.icon;
    const page = await api.updatePage(text(args.page_id), changes);
    return ok(pageSummary(page, `Updated page "${page.title}"`));
  }),

  delete_page: simple(async (args, _ctx, api) => {
    await api.deletePage(text(args.page_id));
    return ok(`Page ${text(args.page_id)} moved to trash`);
  }),

  duplicate_page: simple(async (args, _ctx, api) => {
    const page = await api.duplicatePage(text(args.page_id));
    return ok(pageSummary(page, `Duplicated page. New page: "${page.title}" (id: ${page.id})`));
  }),

  move_page: simple(async (args, ctx, api) => {
    const pageId = text(args.page_id);
    if (!isPresent(args.parent_id)) {
      await api.updatePage(pageId, { clear_parent: true });
      return ok(`Moved page ${pageId} to root level`);
    }
    const parentId = text(args.parent_id);
    if (parentId === pageId) return fail(`Cannot move page ${pageId} under itself.`);
    if (isSelfOrDescendant(parentId, pageId, await api.listPages(ctx.workspaceId))) {
      return fail(`Cannot move page ${pageId} under ${parentId}: that page is inside the page being moved.`);
    }
    await api.updatePage(pageId, { parent_id: parentId });
    return ok(`Moved page ${pageId} under parent ${parentId}`);
  }),

  get_page_content: simple(async (args, ctx, api) => {
    const pageId = text(args.page_id);
    const page = await api.getPage(pageId);
    const editor = openEditor(pageId, ctx);
    const blocks = (editor ? editor.getJSON() : (page.content as JSONContent | undefined))?.content ?? [];
    const total = blocks.length;
    const first = isNumber(args.start_block) ? Math.max(0, Math.floor(args.start_block)) : 0;
    const count = isNumber(args.block_count) ? Math.max(1, Math.floor(args.block_count)) : total;
    const end = Math.min(first + count, total);
    const titles = pageTitles(ctx);
    const lines = blocks
      .slice(first, end)
      .map((block, i) => `[block ${first + i}] ${pageContentToMarkdown(block, titles)}`);
    const result: Record<string, unknown> = {
      id: page.id,
      title: page.title,
      icon: page.icon,
      page_type: page.page_type,
      total_blocks: total,
      showing_blocks: `${first}-${end - 1}`,
      content: lines.join('\n'),
    };
    if ((isNumber(args.start_block) || isNumber(args.block_count)) && end < total) {
      Object.assign(result, { has_more: true, next_start_block: end, remaining_blocks: total - end });
    }
    return ok(indented(result));
  }),

  set_page_content: simple(
    async (args, ctx, api) => {
      const pageId = text(args.page_id);
      const refusal = databasePageRefusal('set content on', pageId, ctx);
      if (refusal) return refusal;
      if (!isPresent(args.content)) return missing('content');
      const doc = markdownToPageContent(text(args.content));
      const failure = await writeDocument(pageId, doc, ctx, api);
      return failure ?? ok(`Page content updated successfully (${doc.content?.length ?? 0} blocks written)`);
    },
    ['page_id'],
  ),

  append_to_page: simple(
    async (args, ctx, api) => {
      const pageId = text(args.page_id);
      const refusal = databasePageRefusal('append content to', pageId, ctx);
      if (refusal) return refusal;
      if (!isPresent(args.content)) return missing('content');
      const blocks = markdownToPageContent(text(args.content)).content ?? [];
      const appended = await appendToPage(pageId, blocks, ctx, api);
      if ('failure' in appended) return appended.failure;
      return ok(
        appended.page
          ? `Appended ${blocks.length} blocks to page "${appended.page.title}"`
          : `Appended ${blocks.length} blocks to the current page`,
      );
    },
    ['page_id'],
  ),

  add_to_favorites: simple(async (args, _ctx, api) => {
    await api.addFavorite(text(args.page_id));
    return ok(`Page ${text(args.page_id)} added to favorites`);
  }),

  remove_from_favorites: simple(async (args, _ctx, api) => {
    await api.removeFavorite(text(args.page_id));
    return ok(`Page ${text(args.page_id)} removed from favorites`);
  }),

  lock_page: simple(async (args, _ctx, api) => {
    await api.lockPage(text(args.page_id));
    return ok(`Page ${text(args.page_id)} locked`);
  }),

  unlock_page: simple(async (args, _ctx, api) => {
    await api.unlockPage(text(args.page_id));
    return ok(`Page ${text(args.page_id)} unlocked`);
  }),

  replace_page_blocks: simple(
    async (args, ctx, api) => {
      if (!isNumber(args.start_index) || !isNumber(args.end_index)) return fail(NOT_NUMBERS);
      if (!isPresent(args.content)) return missing('content');
      const pageId = text(args.page_id);
      const start = Math.floor(args.start_index);
      const end = Math.floor(args.end_index);
      const { doc } = await readBlocks(pageId, ctx, api);
      const blocks = doc.content ?? [];
      const bad = rangeProblem(start, end, blocks.length);
      if (bad) return bad;
      const fresh = markdownToPageContent(text(args.content)).content ?? [];
      const next = [...blocks.slice(0, start), ...fresh, ...blocks.slice(end + 1)];
      const failure = await writeDocument(pageId, { ...doc, type: 'doc', content: next }, ctx, api);
      if (failure) return failure;
      const old = end - start + 1;
      return ok(
        compact({
          page_id: pageId,
          replaced_range: `${start}-${end}`,
          old_block_count: old,
          new_block_count: fresh.length,
          total_blocks: next.length,
          message: `Replaced blocks ${start}-${end} (${old} blocks) with ${fresh.length} new blocks. Page now has ${next.length} total blocks.`,
        }),
      );
    },
    ['page_id'],
  ),

  insert_page_blocks: simple(
    async (args, ctx, api) => {
      if (!isNumber(args.position)) return fail('Missing required parameter: position (must be a number)');
      if (!isPresent(args.content)) return missing('content');
      const pageId = text(args.page_id);
      const { doc } = await readBlocks(pageId, ctx, api);
      const blocks = doc.content ?? [];
      const position = Math.min(Math.max(0, Math.floor(args.position)), blocks.length);
      const fresh = markdownToPageContent(text(args.content)).content ?? [];
      const next = [...blocks.slice(0, position), ...fresh, ...blocks.slice(position)];
      const failure = await writeDocument(pageId, { ...doc, type: 'doc', content: next }, ctx, api);
      if (failure) return failure;
      return ok(
        compact({
          page_id: pageId,
          inserted_at: position,
          inserted_count: fresh.length,
          total_blocks: next.length,
          message: `Inserted ${fresh.length} blocks at position ${position}. Page now has ${next.length} total blocks.`,
        }),
      );
    },
    ['page_id'],
  ),

  delete_page_blocks: simple(
    async (args, ctx, api) => {
      if (!isNumber(args.start_index) || !isNumber(args.end_index)) return fail(NOT_NUMBERS);
      const pageId = text(args.page_id);
      const start = Math.floor(args.start_index);
      const end = Math.floor(args.end_index);
      const { doc } = await readBlocks(pageId, ctx, api);
      const blocks = doc.content ?? [];
      const bad = rangeProblem(start, end, blocks.length);
      if (bad) return bad;
      const kept = [...blocks.slice(0, start), ...blocks.slice(end + 1)];
      const next = kept.length > 0 ? kept : [{ type: 'paragraph' }];
      const failure = await writeDocument(pageId, { ...doc, type: 'doc', content: next }, ctx, api);
      if (failure) return failure;
      const count = end - start + 1;
      return ok(
        compact({
          page_id: pageId,
          deleted_range: `${start}-${end}`,
          deleted_count: count,
          total_blocks: next.length,
          message: `Deleted blocks ${start}-${end} (${count} blocks). Page now has ${next.length} total blocks.`,
        }),
      );
    },
    ['page_id'],
  ),
};
