// The property editor's state: local copies of name, type, options and formula, written only on
// Save; the conversion preview when the type changes; deleting the property.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient, messageOf, type JsonObject, type Property, type Row } from '../../api';
import { toast } from '../../stores';
import { OPTION_COLORS, newOptionId, normalizeOptions, type SelectOption } from '../cells/cellValues';
import {
  deriveOptions,
  planConversion,
  planOptionConversion,
  previewConversion,
  type ConversionPreview,
} from './convert';
import { formulaIdsToNames, resolveFormulaNames, validateFormula, type FormulaProperty } from '../formula/formula';

export interface PropertyEditorProps {
  property: Property;
  databaseId: string;
  onClose(): void;
  onUpdated(property: Property): void;
  onDeleted(propertyId: string): void;
  isLastProperty: boolean;
  rows?: Row[];
  onRowsChange?(rows: Row[]): void;
  initialType?: string;
}

const isSelectType = (type: string) => type === 'select' || type === 'multi_select';

/** Moves the option at `from` to land just before the one that stood at `drop`, or last. */
export function moveOption<T>(list: readonly T[], from: number, drop: number): T[] {
  const next = [...list];
  const [moved] = next.splice(from, 1);
  const at = drop > from ? drop - 1 : drop;
  next.splice(Math.min(at, next.length), 0, moved!);
  return next;
}

export function usePropertyEditor(props: PropertyEditorProps) {
  const { property, databaseId } = props;
  const { t } = useTranslation('database');
  const [name, setName] = useState(property.name);
  const [type, setType] = useState(props.initialType ?? property.type);
  const [options, setOptions] = useState<SelectOption[]>(() => normalizeOptions(property.config?.options));
  const openedOptions = useRef(options);
  const [formula, setFormula] = useState(typeof property.config?.formula === 'string' ? property.config.formula : '');
  const [properties, setProperties] = useState<FormulaProperty[] | null>(null);
  const [saving, setSaving] = useState(false);
  const [preview, setPreview] = useState<ConversionPreview | null>(null);
  const savingRef = useRef(false);

  useEffect(() => {
    let stale = false;
    apiClient
      .listProperties(databaseId)
      .then((list) => {
        if (stale) return;
        setProperties(list);
        setFormula((text) => formulaIdsToNames(text, list));
      })
      .catch(() => !stale && setProperties([]));
    return () => {
      stale = true;
    };
  }, [databaseId]);

  const resolved = (text: string) =>
    properties && properties.length > 0 ? resolveFormulaNames(text, properties) : text;
  const formulaError = useMemo(() => {
    if (type !== 'formula' || formula.trim() === '') return null;
    const result = validateFormula(resolved(formula), properties ?? [], property.id);
    return result.valid ? null : result.error || 'Invalid formula';
  }, [formula, properties, property.id, type]);

  const typeChanged = type !== property.type;
  const rows = props.rows ?? [];

  const addOption = (label: string) => {
    const trimmed = label.trim();
    if (trimmed === '') return;
    setOptions((list) => [
      ...list,
      { id: newOptionId(), label: trimmed, color: OPTION_COLORS[list.length % OPTION_COLORS.length] },
    ]);
  };

  const requestSave = () => {
    if (savingRef.current) return;
    if (typeChanged && rows.length > 0 && props.onRowsChange) {
      let target = options;
      if (isSelectType(type)) {
        target = deriveOptions(rows, property.id, property.type, property.config, options);
        setOptions(target);
      }
      setPreview(
        previewConversion(rows, property.id, property.type, type, property.config, {
          ...property.config,
          options: target,
        }),
      );
      return;
    }
    void save(false, options);
  };

  const save = async (convert: boolean, optionList: SelectOption[] = options) => {
    if (savingRef.current) return;
    let formulaText: string | undefined;
    if (type === 'formula' && formula.trim() === '') {
      toast.error('Formula cannot be empty');
      return;
    }
    savingRef.current = true;
    setSaving(true);
    try {
      if (type === 'formula') {
        // Checked against the properties as they are now: another user may have changed a formula
        // since the dialog opened, and a cycle closed between two editors would be stored.
        const current = await apiClient.listProperties(databaseId).catch(() => properties ?? []);
        formulaText = current.length > 0 ? resolveFormulaNames(formula, current) : formula;
        const result = validateFormula(formulaText, current, property.id);
        if (!result.valid) {
          toast.error(result.error || 'Invalid formula');
          return;
        }
      }
      const config: JsonObject = { ...(property.config ?? {}) };
      // Options left as they opened keep the stored list as it stands: the editor shows it
      // normalised (an option without an id answers to its label, entries that are no option are
      // left out), and another client's entries and fields must survive a rename.
      if (isSelectType(type) && (typeChanged || optionList !== openedOptions.current)) config.options = optionList;
      if (formulaText !== undefined) config.formula = formulaText;
      const updated = await apiClient.updateProperty(databaseId, property.id, {
        name: name.trim() || property.name,
        type,
        config,
      });
      if (convert && typeChanged && rows.length > 0 && props.onRowsChange) {
        const updates = isSelectType(type)
          ? planOptionConversion(
              rows,
              property.id,
              property.type,
              type as 'select' | 'multi_select',
              property.config,
              optionList,
            )
          : planConversion(rows, property.id, property.type, type, property.config, config);
        await Promise.allSettled(updates.map((u) => apiClient.updateRow(databaseId, u.rowId, u.cells)));
        const byRow = new Map(updates.map((u) => [u.rowId, u.cells]));
        props.onRowsChange(
          rows.map((r) => (byRow.has(r.id) ? { ...r, cells: { ...r.cells, ...byRow.get(r.id) } } : r)),
        );
      }
      props.onUpdated(updated);
      props.onClose();
    } catch (error) {
      toast.error(messageOf(error) || t('propertyEditor.failedToSave'));
    } finally {
      savingRef.current = false;
      setSaving(false);
      setPreview(null);
    }
  };

  const remove = async () => {
    if (props.isLastProperty) {
      toast.error(t('propertyEditor.cannotDeleteLast'));
      return;
    }
    try {
      await apiClient.deleteProperty(databaseId, property.id);
      props.onDeleted(property.id);
      props.onClose();
    } catch (error) {
      toast.error(messageOf(error) || t('propertyEditor.failedToDelete'));
    }
  };

  return {
    t,
    name,
    setName,
    type,
    setType,
    options,
    setOptions,
    addOption,
    formula,
    setFormula,
    formulaError,
    properties: properties ?? [],
    saving,
    preview,
    closePreview: () => setPreview(null),
    requestSave,
    save,
    remove,
  };
}
