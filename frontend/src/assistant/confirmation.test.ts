import { describe, expect, it } from 'vitest';
import { buildConfirmationMessage } from './confirmation';
import { englishCommon } from './testing/englishCommon';
import type { AssistantContext, FunctionCall } from './types';

const ctx = {
  pages: [
    { id: 'p1', title: 'Plan' },
    { id: 'p2', title: '' },
  ],
} as unknown as AssistantContext;
const call = (name: string, args: Record<string, unknown> = {}): FunctionCall => ({ name, args });
const head = '⚠️ **Confirmation required**\n\n';
const tail = '\n\nPlease confirm or cancel.';

describe('confirmation message', () => {
  it.each<[string, FunctionCall[], string, string]>([
    [
      'one page',
      [call('delete_page', { page_id: 'p1' })],
      'I\'m about to **delete** "Plan".\n\nThis will move it to the trash. You can restore it later from the trash section.',
      'delete "Plan"',
    ],
    [
      'pages without titles or unknown',
      [call('delete_page', { page_id: 'p2' }), call('delete_page', { page_id: 'zz' })],
      'I\'m about to **delete 2 pages**:\n\n- 🗑️ "Untitled"\n- 🗑️ "Untitled"\n\nThis will move them to the trash. You can restore them later from the trash section.',
      'delete "Untitled"; delete "Untitled"',
    ],
    [
      'one view',
      [call('delete_database_view', { view_id: 'v1' })],
      "I'm about to **delete view** `v1`.\n\nThis will permanently remove this view from the database. The underlying data (rows) will not be affected.",
      'delete view v1',
    ],
    [
      'two views',
      [call('delete_database_view', { view_id: 'v1' }), call('delete_database_view', { view_id: 'v2' })],
      "I'm about to **delete 2 views**:\n\n- 🗑️ View `v1`\n- 🗑️ View `v2`\n\nThis will permanently remove these views from the database. The underlying data (rows) will not be affected.",
      'delete view v1; delete view v2',
    ],
    [
      'one row',
      [call('delete_database_row', { row_id: 'r' })],
      "I'm about to **delete 1 row** from the database.\n\nThis will permanently remove this row and their values. This cannot be undone.",
      'delete 1 row',
    ],
    [
      'two single rows and a batch of three',
      [
        call('delete_database_row'),
        call('delete_database_row'),
        call('batch_delete_database_rows', { row_ids: ['a', 'b', 'c'] }),
      ],
      "I'm about to **delete 5 rows** from the database.\n\nThis will permanently remove these rows and their values. This cannot be undone.",
      'delete 5 rows',
    ],
    [
      'a whole-page rewrite',
      [call('set_page_content', { page_id: 'p1', content: 'x' })],
      'I\'m about to **set page content**.\nArguments: {"page_id":"p1","content":"x"}',
      'set_page_content: {"page_id":"p1","content":"x"}',
    ],
  ])('%s', (_name, calls, body, description) => {
    expect(buildConfirmationMessage(calls, ctx, englishCommon)).toEqual({ text: `${head}${body}${tail}`, description });
  });

  it('puts the sections one after another', () => {
    const { text, description } = buildConfirmationMessage(
      [call('delete_database_row'), call('delete_page', { page_id: 'p1' })],
      ctx,
      englishCommon,
    );
    expect(text).toBe(
      `${head}I'm about to **delete** "Plan".\n\nThis will move it to the trash. You can restore it later from the trash section.I'm about to **delete 1 row** from the database.\n\nThis will permanently remove this row and their values. This cannot be undone.${tail}`.replace(
        'section.I',
        'section.\nI',
      ),
    );
    expect(description).toBe('delete "Plan"; delete 1 row');
  });

  it('describes nothing for an empty batch', () => {
    expect(buildConfirmationMessage([call('batch_delete_database_rows', { row_ids: [] })], ctx, englishCommon)).toEqual(
      {
        text: '⚠️ **Confirmation required**\n\n\nPlease confirm or cancel.',
        description: '',
      },
    );
  });

  it('uses the message keys without a lookup', () => {
    expect(buildConfirmationMessage([call('delete_database_row')], ctx).text).toBe(
      'ai.confirmationRequired\n\nai.confirmDeleteRow\n\nai.confirmDeleteRowNote\n\nai.confirmOrCancel',
    );
  });
});
