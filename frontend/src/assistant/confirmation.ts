// The confirmation request for a round that holds destructive calls; only those are described.
import type { AssistantContext, FunctionCall, Translate } from './types';

/** Without a lookup the message keys themselves stand in. */
export const keysOnly: Translate = (key) => key;

export interface ConfirmationMessage {
  text: string;
  description: string;
}

export function buildConfirmationMessage(
  calls: FunctionCall[],
  ctx: AssistantContext,
  t: Translate = keysOnly,
): ConfirmationMessage {
  const lines: string[] = [t('ai.confirmationRequired'), ''];
  const items: string[] = [];
  const named = (name: string) => calls.filter((c) => c.name === name);

  const pages = named('delete_page').map((c) => ctx.pages.find((p) => p.id === c.args.page_id)?.title || 'Untitled');
  if (pages.length === 1) {
    lines.push(t('ai.confirmDeletePage', { name: pages[0] }), '');
    lines.push(
      t('ai.confirmTrashNote', { subject: t('ai.confirmTrashSubjectIt'), pronoun: t('ai.confirmTrashPronounIt') }),
    );
  } else if (pages.length > 1) {
    lines.push(t('ai.confirmDeletePages', { count: pages.length }), '');
    lines.push(...pages.map((name) => t('ai.confirmDeletePageItem', { name })), '');
    lines.push(
      t('ai.confirmTrashNote', { subject: t('ai.confirmTrashSubjectThem'), pronoun: t('ai.confirmTrashPronounThem') }),
    );
  }
  items.push(...pages.map((name) => `delete "${name}"`));

  const views = named('delete_database_view').map((c) => String(c.args.view_id ?? ''));
  if (views.length === 1) {
    lines.push(t('ai.confirmDeleteView', { viewId: views[0] }), '');
    lines.push(t('ai.confirmDeleteViewNote', { subject: t('ai.confirmDeleteViewSubjectThis') }));
  } else if (views.length > 1) {
    lines.push(t('ai.confirmDeleteViews', { count: views.length }), '');
    lines.push(...views.map((viewId) => t('ai.confirmDeleteViewItem', { viewId })), '');
    lines.push(t('ai.confirmDeleteViewNote', { subject: t('ai.confirmDeleteViewSubjectThese') }));
  }
  items.push(...views.map((id) => `delete view ${id}`));

  const rows =
    named('delete_database_row').length +
    named('batch_delete_database_rows').reduce(
      (sum, c) => sum + (Array.isArray(c.args.row_ids) ? c.args.row_ids.length : 0),
      0,
    );
  if (rows === 1) {
    lines.push(
      t('ai.confirmDeleteRow'),
      '',
      t('ai.confirmDeleteRowNote', { subject: t('ai.confirmDeleteRowSubjectThis') }),
    );
    items.push('delete 1 row');
  } else if (rows > 1) {
    lines.push(
      t('ai.confirmDeleteRows', { count: rows }),
      '',
      t('ai.confirmDeleteRowNote', { subject: t('ai.confirmDeleteRowSubjectThese') }),
    );
    items.push(`delete ${rows} rows`);
  }

  const described = new Set([
    'delete_page',
    'delete_database_view',
    'delete_database_row',
    'batch_delete_database_rows',
  ]);
  for (const call of calls.filter((c) => !described.has(c.name))) {
    const args = JSON.stringify(call.args);
    lines.push(
      t('ai.confirmGenericAction', { action: call.name.replace(/_/g, ' ') }),
      t('ai.confirmGenericDetails', { args }),
    );
    items.push(`${call.name}: ${args}`);
  }

  lines.push('', t('ai.confirmOrCancel'));
  return { text: lines.join('\n'), description: items.join('; ') };
}
