// A database page: its icon and title above the database itself.
import { lazy, Suspense, type ReactNode } from 'react';
import type { Page } from '../api';
import type { SaveStatus } from './autosave';

const DatabaseContainer = lazy(() => import('../databases/DatabaseContainer').then((m) => ({ default: m.DatabaseContainer })));

export interface DatabasePageViewProps {
  page: Page;
  editable: boolean;
  untitled: string;
  /** The page's icon picker. */
  icon: ReactNode;
  onTitleChange(title: string): void;
  onSaveStatusChange(status: SaveStatus): void;
}

export function DatabasePageView({ page, editable, untitled, icon, onTitleChange, onSaveStatusChange }: DatabasePageViewProps) {
  return (
    <div className="flex min-h-0 flex-1 flex-col px-12 pt-12" data-testid="database-page">
      {icon}
      {editable ? (
        <input
          className="w-full bg-transparent text-3xl font-bold text-ink-900 placeholder:text-ink-300 focus:outline-none"
          placeholder={untitled}
          value={page.title}
          onChange={(e) => onTitleChange(e.target.value)}
          data-testid="page-title"
        />
      ) : (
        <h1 className="text-3xl font-bold text-ink-900">{page.title || untitled}</h1>
      )}
      <div className="mt-6 min-h-0 flex-1">
        <Suspense fallback={null}>
          <DatabaseContainer pageId={page.id} onSaveStatusChange={onSaveStatusChange} readOnly={!editable} />
        </Suspense>
      </div>
    </div>
  );
}
