// A cell of any view: its editor while it is the editing cell, else its display. Formula cells
// are never edited.
import { CellDisplay } from './CellDisplay';
import { CellEditor } from './CellEditor';
import type { CellProperty } from './cellValues';

export interface DatabaseCellProps {
  property: CellProperty;
  value: unknown;
  editing: boolean;
  onChange(value: unknown): void;
  onStopEditing(): void;
  databasePageId?: string | null;
}

export function DatabaseCell({ property, value, editing, onChange, onStopEditing, databasePageId }: DatabaseCellProps) {
  if (editing && property.type !== 'formula') {
    return (
      <CellEditor
        property={property}
        value={value}
        onChange={onChange}
        onStopEditing={onStopEditing}
        databasePageId={databasePageId}
      />
    );
  }
  return <CellDisplay property={property} value={value} />;
}
