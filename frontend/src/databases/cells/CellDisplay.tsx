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

export function CellDisplay({ property, value }: { property: CellProperty; value: unknown }) {
  if (property.type === 'checkbox') return <CheckboxBox checked={!!value} />;
  if (value === undefined || value === null || value === '') return null;

  switch (property.type) {
    case 'text':
    case 'phone':
      return <span className={line}>{textForm(value)}</span>;
    case 'number':
      return <span className={line}>{formatNumberCell(value, numberFormatOf(property.config))}</span>;
    case 'url': {
      const text = textForm(value);
      if (!isWebLink(text)) return <span className={line}>{text}</span>;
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
    case 'date':
      return <span className={line}>{formatDateCell(value)}</span>;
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
    case 'formula':
      return typeof value === 'number' ? (
        <span className={`${line} font-mono`}>{formatFormulaValue(value)}</span>
      ) : (
        <span className={line}>{formatFormulaValue(value)}</span>
      );
    default:
      return <span className={`${line} italic text-ink-400`}>{textForm(value)}</span>;
  }
}
