// The read-only rendering of a cell, by property type.
import { Check, ExternalLink } from 'lucide-react';
import {
  chosenOptions,
  formatDateCell,
  formatFormulaValue,
  formatNumberCell,
  isWebLink,
  numberFormatOf,
  pageIdsOf,
} from './cellRules';
import { textForm } from './cellValues';
import type { CellProperty } from './cellValues';
import { OptionChip } from './OptionChip';
import { PageChip } from './PageChip';

export function CheckboxBox({ checked }: { checked: boolean }) {
  return (
    <span
      role="checkbox"
      aria-checked={checked}
      className={`inline-flex h-4 w-4 shrink-0 items-center justify-center rounded border ${checked ? 'border-indigo-600 bg-indigo-600 text-white' : 'border-ink-300 bg-white'}`}
    >
      {checked && <Check size={12} strokeWidth={3} aria-hidden="true" />}
    </span>
  );
}

const line = 'block truncate';
// A click on a link opens it and does not start editing the cell.
const stop = (e: React.MouseEvent) => e.stopPropagation();

/** A cell shown as one line of plain text: the text and the classes it is drawn with. */
export interface PlainCell {
  text: string;
  className: string;
}

/**
 * The line of text a cell shows when its kind shows nothing but text, else null (a checkbox,
 * links, chips). An empty value shows an empty line.
 */
export function plainCell(property: CellProperty, value: unknown): PlainCell | null {
  if (property.type === 'checkbox') return null;
  if (value === undefined || value === null || value === '') return { text: '', className: '' };
  switch (property.type) {
    case 'text':
    case 'phone':
      return { text: textForm(value), className: '' };
    case 'number':
      return { text: formatNumberCell(value, numberFormatOf(property.config)), className: '' };
    case 'date':
      return { text: formatDateCell(value), className: '' };
    case 'formula':
      return { text: formatFormulaValue(value), className: typeof value === 'number' ? 'font-mono' : '' };
    case 'url':
      return isWebLink(textForm(value)) ? null : { text: textForm(value), className: '' };
    case 'email':
    case 'select':
    case 'multi_select':
    case 'page':
      return null;
    default:
      return { text: textForm(value), className: 'italic text-ink-400' };
  }
}

export function CellDisplay({ property, value }: { property: CellProperty; value: unknown }) {
  if (property.type === 'checkbox') return <CheckboxBox checked={!!value} />;
  if (value === undefined || value === null || value === '') return null;
  const plain = plainCell(property, value);
  if (plain) return <span className={plain.className ? `${line} ${plain.className}` : line}>{plain.text}</span>;

  switch (property.type) {
    case 'url': {
      const text = textForm(value);
      return (
        <a
          href={text}
          target="_blank"
          rel="noopener noreferrer"
          onClick={stop}
          className="inline-flex max-w-full items-center gap-1 text-indigo-600 hover:underline"
        >
          <ExternalLink size={12} className="shrink-0" aria-hidden="true" />
          <span className="truncate">{text}</span>
        </a>
      );
    }
    case 'email': {
      const text = textForm(value);
      return (
        <a href={`mailto:${text}`} onClick={stop} className={`${line} text-indigo-600 hover:underline`}>
          {text}
        </a>
      );
    }
    case 'select':
    case 'multi_select': {
      const options = chosenOptions(property.type === 'select' && Array.isArray(value) ? null : value, property.config);
      if (options.length === 0) return null;
      // Keyed by place: a table row's slot that draws another row keeps the chips' elements.
      return (
        <span className="flex flex-wrap gap-1">
          {options.map((o, i) => (
            <OptionChip key={i} option={o} />
          ))}
        </span>
      );
    }
    case 'page':
      return (
        <span className="flex flex-wrap gap-1">
          {pageIdsOf(value).map((id) => (
            <PageChip key={id} pageId={id} />
          ))}
        </span>
      );
    default:
      return null;
  }
}
