// The in-place editor of a cell, by property type. It reports the new value through onChange and
// the end of editing through onStopEditing; saving is the caller's.
import { Check } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { FloatingLayer } from '../../components/FloatingLayer';
import { CellDisplay, CheckboxBox } from './CellDisplay';
import {
  committedDate,
  committedNumber,
  committedText,
  dateInputValue,
  isChosen,
  toggleMulti,
  toggleSelect,
} from './cellRules';
import { optionsOf, textForm, type CellProperty } from './cellValues';
import { OptionChip } from './OptionChip';
import { PagePicker } from './PagePicker';
import { numberText } from '../formula/formula';

export interface CellEditorProps {
  property: CellProperty;
  value: unknown;
  onChange(value: unknown): void;
  onStopEditing(): void;
  /** The database's own page: pages created from a page cell become its children. */
  databasePageId?: string | null;
}

export function CellEditor(props: CellEditorProps) {
  switch (props.property.type) {
    case 'text':
      return <TextEditor {...props} />;
    case 'number':
      return <LineEditor {...props} kind="number" />;
    case 'email':
    case 'url':
      return <LineEditor {...props} kind={props.property.type} />;
    case 'checkbox':
      return <CheckboxEditor {...props} />;
    case 'date':
      return <DateEditor {...props} />;
    case 'select':
    case 'multi_select':
      return <OptionEditor {...props} />;
    case 'page':
      return (
        <PagePicker
          value={props.value}
          onChange={props.onChange}
          onStopEditing={props.onStopEditing}
          databasePageId={props.databasePageId ?? null}
        />
      );
    case 'formula':
      return <CellDisplay property={props.property} value={props.value} />;
    default:
      return <LineEditor {...props} kind="text" />;
  }
}

/** Ends editing once: Enter followed by the blur of the unmounting field must not commit twice. */
function useFinish({ onChange, onStopEditing }: Pick<CellEditorProps, 'onChange' | 'onStopEditing'>) {
  const done = useRef(false);
  const commit = (value: unknown) => {
    if (done.current) return;
    done.current = true;
    onChange(value);
    onStopEditing();
  };
  const cancel = () => {
    if (done.current) return;
    done.current = true;
    onStopEditing();
  };
  /**
   * Commits what the field holds, or nothing when it still holds what it opened with: a field
   * shows another client's value only as text (a number held as text, a date with a time and an
   * end, a value the input cannot show at all), so writing that back would change or erase it.
   */
  const leave = (field: { value: string }, opened: string | null, read: (text: string) => unknown) => {
    if (field.value === opened) cancel();
    else commit(read(field.value));
  };
  return { commit, cancel, leave };
}

const fieldClass =
  'w-full rounded border border-indigo-400 bg-white px-1.5 py-0.5 text-sm text-ink-800 outline-none ring-2 ring-indigo-100';

function grow(area: HTMLTextAreaElement) {
  area.style.height = 'auto';
  area.style.height = `${area.scrollHeight}px`;
}

function TextEditor({ value, ...rest }: CellEditorProps) {
  const finish = useFinish(rest);
  const ref = useRef<HTMLTextAreaElement>(null);
  const opened = useRef<string | null>(null);
  useEffect(() => {
    const area = ref.current!;
    opened.current = area.value;
    area.focus();
    area.select();
    grow(area);
  }, []);
  return (
    <textarea
      ref={ref}
      rows={1}
      defaultValue={textForm(value)}
      className={`${fieldClass} resize-none overflow-hidden`}
      onInput={(e) => grow(e.currentTarget)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.shiftKey) {
          e.preventDefault();
          finish.leave(e.currentTarget, opened.current, committedText);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          finish.cancel();
        }
      }}
      onBlur={(e) => finish.leave(e.currentTarget, opened.current, committedText)}
    />
  );
}

function LineEditor({ value, kind, ...rest }: CellEditorProps & { kind: 'number' | 'email' | 'url' | 'text' }) {
  const finish = useFinish(rest);
  const ref = useRef<HTMLInputElement>(null);
  const opened = useRef<string | null>(null);
  useEffect(() => {
    // What the input made of the value: a number input shows a text that is no number as empty.
    opened.current = ref.current!.value;
    ref.current!.focus();
    ref.current!.select();
  }, []);
  const read = (text: string) => (kind === 'number' ? committedNumber(text) : committedText(text));
  return (
    <input
      ref={ref}
      type={kind}
      defaultValue={typeof value === 'number' ? numberText(value) : textForm(value)}
      className={fieldClass}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          finish.leave(e.currentTarget, opened.current, read);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          finish.cancel();
        }
      }}
      onBlur={(e) => finish.leave(e.currentTarget, opened.current, read)}
    />
  );
}

function CheckboxEditor({ value, ...rest }: CellEditorProps) {
  const finish = useFinish(rest);
  return (
    <button
      type="button"
      autoFocus
      aria-label="Toggle"
      className="inline-flex rounded outline-none ring-indigo-200 focus:ring-2"
      // A button turns Space and Enter into clicks by itself.
      onClick={() => finish.commit(!value)}
      onKeyDown={(e) => {
        if (e.key === 'Escape') finish.cancel();
      }}
      onBlur={() => finish.cancel()}
    >
      <CheckboxBox checked={!!value} />
    </button>
  );
}

function DateEditor({ value, ...rest }: CellEditorProps) {
  const finish = useFinish(rest);
  const ref = useRef<HTMLInputElement>(null);
  const opened = useRef<string | null>(null);
  useEffect(() => {
    // A date input shows a day that the calendar does not have as empty.
    opened.current = ref.current!.value;
  }, []);
  const done = (input: HTMLInputElement) => finish.leave(input, opened.current, committedDate);
  return (
    <input
      ref={ref}
      type="date"
      autoFocus
      defaultValue={dateInputValue(value)}
      className={fieldClass}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          done(e.currentTarget);
        }
      }}
      onBlur={(e) => done(e.currentTarget)}
    />
  );
}

function OptionEditor({ property, value, onChange, onStopEditing }: CellEditorProps) {
  const options = optionsOf(property.config);
  const multi = property.type === 'multi_select';
  const [current, setCurrent] = useState<unknown>(value);
  const finish = useFinish({ onChange, onStopEditing });
  const ref = useRef<HTMLDivElement>(null);
  const [cell, setCell] = useState<HTMLDivElement | null>(null);
  // Focused once the layer has placed the list (it is drawn in the same commit as the cell).
  useEffect(() => ref.current?.focus(), [cell]);
  return (
    <div ref={setCell}>
      <CellDisplay property={property} value={current} />
      <FloatingLayer anchor={cell}>
        <div
          ref={ref}
          tabIndex={-1}
          role="listbox"
          aria-multiselectable={multi}
          className="max-h-[240px] min-w-[180px] overflow-y-auto rounded-md border border-ink-200 bg-white p-1 shadow-elevated outline-none"
          // Pressing inside the list keeps the focus where it is.
          onMouseDown={(e) => e.preventDefault()}
          onKeyDown={(e) => {
            if (e.key === 'Escape') finish.cancel();
          }}
        >
          {options.length === 0 ? (
            <p className="px-2 py-1.5 text-xs text-ink-500">No options configured. Edit the property to add options.</p>
          ) : (
            options.map((option) => {
              const chosen = isChosen(current, option);
              return (
                <button
                  key={option.id}
                  type="button"
                  role="option"
                  aria-selected={chosen}
                  className="flex w-full items-center justify-between gap-2 rounded px-1.5 py-1 text-left hover:bg-ink-50"
                  onClick={() => {
                    if (!multi) {
                      finish.commit(toggleSelect(current, option));
                      return;
                    }
                    const next = toggleMulti(current, option);
                    setCurrent(next);
                    onChange(next);
                  }}
                >
                  <OptionChip option={option} />
                  {chosen && <Check size={14} className="shrink-0 text-indigo-600" aria-hidden="true" />}
                </button>
              );
            })
          )}
          {multi && (
            <div className="mt-1 border-t border-ink-100 pt-1 text-right">
              <button
                type="button"
                className="rounded px-2 py-0.5 text-xs font-medium text-indigo-600 hover:bg-indigo-50"
                onClick={() => finish.cancel()}
              >
                Done
              </button>
            </div>
          )}
        </div>
      </FloatingLayer>
    </div>
  );
}
