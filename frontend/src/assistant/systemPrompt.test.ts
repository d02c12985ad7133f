import { describe, expect, it } from 'vitest';
import { buildSystemPrompt } from './systemPrompt';
import type { AssistantContext } from './types';

const base: AssistantContext = {
  workspaceId: 'w1',
  workspaceName: 'Acme',
  userName: 'Ada',
  userRole: 'owner',
  pages: [],
  navigate: () => {},
};
const contextOf = (ctx: Partial<AssistantContext>) =>
  buildSystemPrompt({ ...base, ...ctx }).split('## Current Workspace Context\n')[1];

describe('system prompt', () => {
  it('starts with the base text and ends with the context', () => {
    const prompt = buildSystemPrompt(base);
    expect(
      prompt.startsWith(
        'You are **Kivo**, the AI assistant built into Ombry, a collaborative workspace.\n\n## Personality',
      ),
    ).toBe(true);
    expect(prompt).toContain(
      'The following dynamic context about the current workspace is provided below.\n\n## Current Workspace Context\n',
    );
  });

  it.each<[string, Partial<AssistantContext>, string]>([
    [
      'no open page and no pages',
      {},
      '- **Workspace**: "Acme" (id: w1)\n- **User**: Ada (role: owner)\n- **Current page**: None (on home/settings page)\n\n## Pages in this workspace\n(No pages yet)',
    ],
    [
      'an untitled page of unknown type',
      { currentPageId: 'p1', currentPageTitle: '' },
      '- **Current page**: "Untitled" (id: p1, type: document)',
    ],
    [
      'a database page',
      { currentPageId: 'd1', currentPageTitle: 'Sales', currentPageType: 'database' },
      '- **Current page**: "Sales" (id: d1, type: database)\n- ⚠️ **The user is viewing a database page.** Use this page\'s ID (d1) for get_database unless they explicitly name another database.',
    ],
    [
      'pages with parents, icons and types',
      {
        pages: [
          { id: 'a', title: 'Top', icon: '🚀', parentId: null, pageType: 'document' },
          { id: 'b', title: '', icon: null, parentId: 'a', pageType: 'database' },
        ],
      },
      '## Pages in this workspace\n- 📄 🚀 "Top" (id: a)\n  - 🗃️  "Untitled" (id: b)',
    ],
  ])('context: %s', (_name, ctx, expected) => {
    expect(contextOf(ctx)).toContain(expected);
  });
});
