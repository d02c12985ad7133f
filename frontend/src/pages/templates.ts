// The page templates offered on an empty page.
import type { JSONContent } from '@tiptap/core';

export interface PageTemplate {
  id: string;
  name: string;
  description: string;
  icon: string;
  content: JSONContent;
}

const text = (value: string): JSONContent => ({ type: 'text', text: value });
const bold = (value: string): JSONContent => ({ type: 'text', text: value, marks: [{ type: 'bold' }] });
const h = (level: 1 | 2, value: string): JSONContent => ({ type: 'heading', attrs: { level }, content: [text(value)] });
const p = (...content: JSONContent[]): JSONContent =>
  content.length ? { type: 'paragraph', content } : { type: 'paragraph' };
const item = (value: string): JSONContent => ({ type: 'listItem', content: [p(text(value))] });
const bullets = (...items: string[]): JSONContent => ({ type: 'bulletList', content: items.map(item) });
const todos = (...items: string[]): JSONContent => ({
  type: 'taskList',
  content: items.map((value) => ({ type: 'taskItem', attrs: { checked: false }, content: [p(text(value))] })),
});
const numbered = (...items: string[]): JSONContent => ({
  type: 'orderedList',
  attrs: { start: 1, type: null },
  content: items.map(item),
});
const doc = (...content: JSONContent[]): JSONContent => ({ type: 'doc', content });

export const PAGE_TEMPLATES: readonly PageTemplate[] = [
  {
    id: 'meeting-notes',
    name: 'Meeting Notes',
    description: 'Agenda, attendees, action items',
    icon: '📋',
    content: doc(
      h(1, 'Meeting Notes'),
      p(bold('Date:'), text(' ')),
      p(bold('Attendees:'), text(' ')),
      h(2, 'Agenda'),
      bullets('Item 1'),
      h(2, 'Discussion'),
      p(text('Notes from the meeting...')),
      h(2, 'Action Items'),
      todos('Task, Owner, Due date'),
    ),
  },
  {
    id: 'project-brief',
    name: 'Project Brief',
    description: 'Goals, scope, timeline, stakeholders',
    icon: '🚀',
    content: doc(
      h(1, 'Project Brief'),
      h(2, 'Overview'),
      p(text('Brief description of the project...')),
      h(2, 'Goals'),
      bullets('Goal 1'),
      h(2, 'Scope'),
      p(bold('In scope:')),
      p(bold('Out of scope:')),
      h(2, 'Timeline'),
      p(text('Key milestones...')),
      h(2, 'Stakeholders'),
      bullets('Name, Role'),
    ),
  },
  {
    id: 'weekly-review',
    name: 'Weekly Review',
    description: 'Wins, challenges, next week plan',
    icon: '📅',
    content: doc(
      h(1, 'Weekly Review'),
      p(bold('Week of:'), text(' ')),
      h(2, '✅ Wins this week'),
      bullets('Win 1'),
      h(2, '🚧 Challenges'),
      bullets('Challenge 1'),
      h(2, '📌 Next week'),
      bullets('Priority 1'),
    ),
  },
  {
    id: 'bug-report',
    name: 'Bug Report',
    description: 'Steps to reproduce, expected vs actual',
    icon: '🐛',
    content: doc(
      h(1, 'Bug Report'),
      p(bold('Severity:'), text(' Critical / High / Medium / Low')),
      h(2, 'Description'),
      p(text('Brief description of the bug...')),
      h(2, 'Steps to Reproduce'),
      numbered('Step 1'),
      h(2, 'Expected Behavior'),
      p(text('What should happen...')),
      h(2, 'Actual Behavior'),
      p(text('What actually happens...')),
      h(2, 'Environment'),
      bullets('OS:', 'Browser/App version:'),
    ),
  },
  {
    id: 'feature-spec',
    name: 'Feature Spec',
    description: 'Problem, solution, acceptance criteria',
    icon: '⭐',
    content: doc(
      h(1, 'Feature Spec'),
      h(2, 'Problem Statement'),
      p(text('What problem does this solve?')),
      h(2, 'Proposed Solution'),
      p(text('How will we solve it?')),
      h(2, 'User Stories'),
      bullets('As a [user], I want to [action] so that [benefit]'),
      h(2, 'Acceptance Criteria'),
      bullets('Given [context], when [action], then [outcome]'),
      h(2, 'Open Questions'),
      bullets('Question 1'),
    ),
  },
  { id: 'blank', name: 'Blank Page', description: 'Start from scratch', icon: '📄', content: doc(p()) },
];

/** Templates whose name or description holds the search text, case aside. */
export function matchTemplates(templates: readonly PageTemplate[], search: string): PageTemplate[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...templates];
  return templates.filter((t) => t.name.toLowerCase().includes(needle) || t.description.toLowerCase().includes(needle));
}
