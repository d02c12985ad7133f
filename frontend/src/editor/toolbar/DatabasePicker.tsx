// Inserts a view of an existing database, or creates a new one under the current page.
import { useEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { apiClient, type Database } from '../../api';
import { useShortcut } from '../../workspace/shortcutDispatcher';
import { UNTITLED_DATABASE, createSubtitle, matchDatabases, movePickerHighlight, pickerChoice } from './pickerRules';

export interface DatabasePickerProps {
  workspaceId: string;
  onSelect(database: Database): void;
  onCreate(name: string): void;
  onClose(): void;
}

function useDatabaseList(workspaceId: string): { loading: boolean; databases: Database[] } {
  const [state, setState] = useState<{ loading: boolean; databases: Database[] }>({ loading: true, databases: [] });
  useEffect(() => {
    let live = true;
    apiClient.listDatabases(workspaceId).then(
      (databases) => live && setState({ loading: false, databases }),
      () => live && setState({ loading: false, databases: [] }),
    );
    return () => {
      live = false;
    };
  }, [workspaceId]);
  return state;
}

export function DatabasePicker({ workspaceId, onSelect, onCreate, onClose }: DatabasePickerProps) {
  const { loading, databases } = useDatabaseList(workspaceId);
  const [query, setQuery] = useState('');
  const [row, setRow] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const matches = matchDatabases(databases, query);

  const choose = (at: number) => {
    const choice = pickerChoice(at, query, matches);
    if (choice?.kind === 'create') onCreate(choice.name);
    else if (choice?.kind === 'select') onSelect(choice.database);
  };
  useShortcut('closeEditorDialog', onClose);
  useShortcut('moveEditorDialogHighlight', (e) =>
    setRow((r) => movePickerHighlight(r, matches.length, e.key === 'ArrowDown' ? 1 : -1)),
  );
  useShortcut('confirmEditorDialog', () => choose(row));

  const rowClass = (i: number) => `database-picker-row ${row === i ? 'is-selected' : ''}`;
  return (
    <div
      className="editor-dialog-backdrop"
      data-testid="database-picker"
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div className="editor-dialog database-picker" role="dialog">
        <div className="database-picker-search">
          <input
            ref={field}
            className="editor-dialog-input"
            type="text"
            value={query}
            placeholder="Search databases or type a name to create…"
            onChange={(e) => {
              setQuery(e.target.value);
              setRow(0);
            }}
          />
          <button type="button" className="database-picker-close" title="Close" onClick={onClose}>
            <X size={16} />
          </button>
        </div>
        <div className="database-picker-list">
          <button type="button" className={rowClass(0)} onMouseEnter={() => setRow(0)} onClick={() => choose(0)}>
            <span className="database-picker-title">Create new database</span>
            <span className="database-picker-subtitle">{createSubtitle(query)}</span>
          </button>
          {loading && <div className="database-picker-note">Loading…</div>}
          {!loading && matches.length > 0 && <div className="database-picker-heading">Existing databases</div>}
          {!loading &&
            matches.map((d, i) => (
              <button
                key={d.id}
                type="button"
                className={rowClass(i + 1)}
                onMouseEnter={() => setRow(i + 1)}
                onClick={() => choose(i + 1)}
              >
                <span className="database-picker-title">{d.title || UNTITLED_DATABASE}</span>
                <span className="database-picker-subtitle">Insert a view of this database</span>
              </button>
            ))}
          {!loading && databases.length > 0 && matches.length === 0 && (
            <div className="database-picker-note">No databases match "{query}"</div>
          )}
        </div>
        <div className="database-picker-footer">
          <span>
            <kbd>↑</kbd>
            <kbd>↓</kbd> navigate
          </span>
          <span>
            <kbd>↵</kbd> select
          </span>
          <span>
            <kbd>Esc</kbd> cancel
          </span>
        </div>
      </div>
    </div>
  );
}
