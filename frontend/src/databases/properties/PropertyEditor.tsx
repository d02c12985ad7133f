// The "Edit property" dialog of a column: name, type, options, formula, conversion and deletion.
import { AlertTriangle, ArrowRight, GripVertical, Plus, X } from 'lucide-react';
import { useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { DialogFrame } from '../../components/DialogFrame';
import { OPTION_COLORS, optionDotClass, textForm, type SelectOption } from '../cells/cellValues';
import type { ConversionPreview } from './convert';
import { PROPERTY_TYPES, propertyTypeGlyph, propertyTypeLabel } from '../cells/propertyTypes';
import { usePopoverClose } from '../usePopoverClose';
import { moveOption, usePropertyEditor, type PropertyEditorProps } from './usePropertyEditor';

const FORMULA_HELP =
  ' to reference columns. Operators: + - * / % ^  Functions: ROUND, ABS, MIN, MAX, IF, CONCAT, FLOOR, CEIL, SQRT';

export default function PropertyEditor(props: PropertyEditorProps) {
  const editor = usePropertyEditor(props);
  const { t, type } = editor;
  const [newOption, setNewOption] = useState('');
  const [paletteFor, setPaletteFor] = useState<string | null>(null);

  return createPortal(
    <div
      className="fixed inset-0 z-[60]"
      onMouseDown={(e) => e.target === e.currentTarget && props.onClose()}
      data-testid="property-editor-layer"
    >
      <div
        role="dialog"
        aria-label="Edit property"
        className="mx-auto mt-32 max-h-[80vh] w-[320px] overflow-y-auto rounded-lg border border-ink-200 bg-white p-4 shadow-elevated"
        data-testid="property-editor"
      >
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-sm font-semibold text-ink-800">Edit property</h2>
          <button
            type="button"
            className="rounded p-1 text-ink-400 hover:bg-ink-100"
            onClick={props.onClose}
            aria-label="Close"
          >
            <X size={14} />
          </button>
        </div>
        <label className="mb-1 block text-xs font-medium text-ink-500">{t('propertyEditor.name')}</label>
        <input
          autoFocus
          className="mb-3 w-full rounded border border-ink-200 px-2 py-1 text-sm"
          value={editor.name}
          onChange={(e) => editor.setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') editor.requestSave();
            else if (e.key === 'Escape') props.onClose();
          }}
          data-testid="property-name"
        />
        <label className="mb-1 block text-xs font-medium text-ink-500">Type</label>
        <select
          className="mb-3 w-full rounded border border-ink-200 px-2 py-1 text-sm"
          value={type}
          onChange={(e) => editor.setType(e.target.value)}
          data-testid="property-type"
        >
          {PROPERTY_TYPES.map((info) => (
            <option key={info.type} value={info.type}>
              {info.glyph} {info.label}
            </option>
          ))}
        </select>

        {(type === 'select' || type === 'multi_select') && (
          <OptionsSection
            options={editor.options}
            onChange={editor.setOptions}
            paletteFor={paletteFor}
            setPaletteFor={setPaletteFor}
            t={t}
            newOption={newOption}
            setNewOption={setNewOption}
            onAdd={() => {
              editor.addOption(newOption);
              setNewOption('');
            }}
          />
        )}

        {type === 'formula' && (
          <div className="mb-3">
            <div className="mb-1 text-xs font-medium text-ink-500">Formula</div>
            <textarea
              rows={3}
              className={`w-full rounded border px-2 py-1 font-mono text-xs ${editor.formulaError ? 'border-red-500' : 'border-ink-200'}`}
              placeholder="e.g. {Prix (€)} / {Capacité (kWh)}"
              value={editor.formula}
              onChange={(e) => editor.setFormula(e.target.value)}
              data-testid="formula-input"
            />
            {editor.formulaError && (
              <div className="mt-1 flex items-center gap-1 text-xs text-red-600" data-testid="formula-error">
                <AlertTriangle size={12} /> {editor.formulaError}
              </div>
            )}
            <div className="mt-2 text-xs text-ink-500">Insert column:</div>
            <div className="mt-1 flex flex-wrap gap-1">
              {editor.properties
                .filter((p) => p.id !== props.property.id && p.type !== 'formula')
                .map((p) => (
                  <button
                    key={p.id}
                    type="button"
                    className="rounded bg-ink-100 px-1.5 py-0.5 text-xs text-ink-700 hover:bg-ink-200"
                    onClick={() => editor.setFormula(`${editor.formula}{${p.name}}`)}
                  >
                    {p.name}
                  </button>
                ))}
            </div>
            <p className="mt-2 text-[11px] text-ink-400">
              Use <code className="rounded bg-ink-100 px-1">{'{Column Name}'}</code>
              {FORMULA_HELP}
            </p>
          </div>
        )}

        <div className="mt-4 flex items-center justify-between">
          <button
            type="button"
            className="rounded px-2 py-1 text-sm text-red-600 hover:bg-red-50 disabled:cursor-not-allowed disabled:opacity-50"
            disabled={props.isLastProperty}
            title={props.isLastProperty ? t('propertyEditor.cannotDeleteLast') : 'Delete property'}
            onClick={() => void editor.remove()}
            data-testid="property-delete"
          >
            Delete
          </button>
          <span className="flex gap-2">
            <button
              type="button"
              className="rounded px-3 py-1 text-sm text-ink-600 hover:bg-ink-100"
              onClick={props.onClose}
            >
              Cancel
            </button>
            <button
              type="button"
              className="rounded bg-indigo-600 px-3 py-1 text-sm font-medium text-white hover:bg-indigo-700"
              onClick={editor.requestSave}
              disabled={editor.saving}
              data-testid="property-save"
            >
              {editor.saving ? 'Saving…' : 'Save'}
            </button>
          </span>
        </div>
      </div>
      {editor.preview && (
        <ConvertDialog
          preview={editor.preview}
          from={props.property.type}
          to={type}
          saving={editor.saving}
          onClose={editor.closePreview}
          onTypeOnly={() => void editor.save(false)}
          onConvert={() => void editor.save(true)}
        />
      )}
    </div>,
    document.body,
  );
}

interface OptionsSectionProps {
  options: SelectOption[];
  onChange(options: SelectOption[]): void;
  paletteFor: string | null;
  setPaletteFor(id: string | null): void;
  t: (key: string) => string;
  newOption: string;
  setNewOption(text: string): void;
  onAdd(): void;
}

function OptionsSection({
  options,
  onChange,
  paletteFor,
  setPaletteFor,
  t,
  newOption,
  setNewOption,
  onAdd,
}: OptionsSectionProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<{ from: number; drop: number } | null>(null);
  const dropIndex = (clientY: number) => {
    const rows = [...(listRef.current?.querySelectorAll('[data-option-row]') ?? [])];
    return rows.filter((r) => {
      const rect = r.getBoundingClientRect();
      return rect.top + rect.height / 2 < clientY;
    }).length;
  };
  return (
    <div className="mb-3">
      <div className="mb-1 text-xs font-medium text-ink-500">{t('propertyEditor.options')}</div>
      <div
        ref={listRef}
        onDragOver={(e) => {
          if (!drag) return;
          e.preventDefault();
          const drop = dropIndex(e.clientY);
          if (drop !== drag.drop) setDrag({ ...drag, drop });
        }}
        onDrop={(e) => {
          e.preventDefault();
          if (drag) onChange(moveOption(options, drag.from, dropIndex(e.clientY)));
          setDrag(null);
        }}
      >
        {options.map((option, i) => (
          <div
            key={option.id}
            data-option-row
            className={`relative flex items-center gap-1.5 py-0.5 ${drag && drag.drop === i ? 'border-t-2 border-indigo-500' : ''} ${drag && i === options.length - 1 && drag.drop === options.length ? 'border-b-2 border-indigo-500' : ''}`}
            data-testid="option-row"
          >
            <span
              draggable
              title={t('propertyEditor.dragToReorder')}
              className="cursor-grab text-ink-300"
              onDragStart={() => setDrag({ from: i, drop: i })}
              onDragEnd={() => setDrag(null)}
            >
              <GripVertical size={12} />
            </span>
            <button
              type="button"
              title={t('propertyEditor.changeColor')}
              className={`h-3 w-3 shrink-0 rounded-full ${optionDotClass(option.color)}`}
              onClick={() => setPaletteFor(paletteFor === option.id ? null : option.id)}
            />
            {paletteFor === option.id && (
              <Palette
                current={option.color}
                onPick={(color) => {
                  onChange(options.map((o) => (o.id === option.id ? { ...o, color } : o)));
                  setPaletteFor(null);
                }}
                onClose={() => setPaletteFor(null)}
              />
            )}
            <input
              className="min-w-0 flex-1 rounded border border-transparent px-1 py-0.5 text-sm hover:border-ink-200"
              value={option.label}
              onChange={(e) => onChange(options.map((o) => (o.id === option.id ? { ...o, label: e.target.value } : o)))}
            />
            <button
              type="button"
              className="rounded p-0.5 text-ink-400 hover:bg-ink-100"
              title={t('propertyEditor.deleteOption')}
              onClick={() => onChange(options.filter((o) => o.id !== option.id))}
            >
              <X size={12} />
            </button>
          </div>
        ))}
      </div>
      <div className="mt-1 flex gap-1">
        <input
          className="min-w-0 flex-1 rounded border border-ink-200 px-2 py-1 text-sm"
          placeholder={t('propertyEditor.addOptionPlaceholder')}
          value={newOption}
          onChange={(e) => setNewOption(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              e.stopPropagation();
              onAdd();
            }
          }}
          data-testid="option-input"
        />
        <button
          type="button"
          className="rounded bg-ink-100 px-2 text-ink-600 disabled:opacity-50"
          disabled={newOption.trim() === ''}
          onClick={onAdd}
          aria-label={t('propertyEditor.addOption')}
        >
          <Plus size={14} />
        </button>
      </div>
    </div>
  );
}

function Palette({ current, onPick, onClose }: { current: string; onPick(color: string): void; onClose(): void }) {
  const ref = usePopoverClose<HTMLDivElement>(onClose, 0);
  return (
    <div
      ref={ref}
      className="absolute left-6 top-6 z-10 flex gap-1 rounded border border-ink-200 bg-white p-1.5 shadow-elevated"
      data-testid="option-palette"
    >
      {OPTION_COLORS.map((color) => (
        <button
          key={color}
          type="button"
          aria-label={color}
          className={`h-4 w-4 rounded-full ${optionDotClass(color)} ${color === current ? 'ring-2 ring-indigo-400 ring-offset-1' : ''}`}
          onClick={() => onPick(color)}
        />
      ))}
    </div>
  );
}

const cut = 'inline-block max-w-[120px] truncate align-bottom';

function ConvertDialog({
  preview,
  from,
  to,
  saving,
  onClose,
  onTypeOnly,
  onConvert,
}: {
  preview: ConversionPreview;
  from: string;
  to: string;
  saving: boolean;
  onClose(): void;
  onTypeOnly(): void;
  onConvert(): void;
}) {
  const lost = preview.willBeNull;
  const side = (value: unknown, after: boolean) =>
    value === null || value === undefined ? (after ? '∅ empty' : '∅') : textForm(value);
  return (
    <DialogFrame
      label="Convert column type"
      testId="convert-dialog"
      className="w-[360px] rounded-lg bg-white p-4 shadow-elevated"
      layerClassName="z-[70] items-start pt-32"
      dismissOn="press"
      onDismiss={onClose}
    >
      <div className="mb-2 flex items-center gap-2 text-sm font-semibold text-ink-800">
        <AlertTriangle size={16} className="text-amber-500" /> Convert column type
      </div>
      <div className="mb-3 flex items-center gap-2 text-sm text-ink-700">
        <span>
          {propertyTypeGlyph(from)} {propertyTypeLabel(from)}
        </span>
        <ArrowRight size={14} />
        <span>
          {propertyTypeGlyph(to)} {propertyTypeLabel(to)}
        </span>
      </div>
      <dl className="mb-3 grid grid-cols-[1fr_auto] gap-y-0.5 text-xs text-ink-600" data-testid="convert-counts">
        <dt>Total rows</dt>
        <dd>{preview.total}</dd>
        <dt>✓ Will convert successfully</dt>
        <dd>{preview.convertible}</dd>
        {preview.willChange > 0 && (
          <>
            <dt>≈ Will change</dt>
            <dd>{preview.willChange}</dd>
          </>
        )}
        {preview.willBeNull > 0 && (
          <>
            <dt>⚠ Will become empty</dt>
            <dd>{preview.willBeNull}</dd>
          </>
        )}
        <dt>Already empty</dt>
        <dd>{preview.alreadyEmpty}</dd>
      </dl>
      {preview.samples.length > 0 && (
        <div className="mb-3">
          <div className="mb-1 text-xs font-medium text-ink-500">Preview</div>
          {preview.samples.map((s, i) => (
            <div key={i} className="flex items-center gap-2 text-xs text-ink-700">
              <span className={cut} title={side(s.before, false)}>
                {side(s.before, false)}
              </span>
              <ArrowRight size={12} />
              <span className={cut} title={side(s.after, true)}>
                {side(s.after, true)}
              </span>
            </div>
          ))}
        </div>
      )}
      {lost > 0 && (
        <p className="mb-3 text-xs text-red-600" data-testid="convert-loss">
          {lost}
          {lost === 1 ? ' value' : ' values'} cannot be converted and will become empty. This action cannot be undone.
        </p>
      )}
      <div className="flex justify-end gap-2">
        <button
          type="button"
          className="rounded px-3 py-1 text-sm text-ink-600 hover:bg-ink-100"
          onClick={onTypeOnly}
          disabled={saving}
        >
          Change type only
        </button>
        <button
          type="button"
          className="rounded bg-indigo-600 px-3 py-1 text-sm font-medium text-white hover:bg-indigo-700"
          onClick={onConvert}
          disabled={saving}
        >
          {saving ? 'Converting…' : 'Convert values'}
        </button>
      </div>
    </DialogFrame>
  );
}
