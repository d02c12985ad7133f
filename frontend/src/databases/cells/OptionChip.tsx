// A select option as a coloured chip.
import type { SelectOption } from './cellValues';
import { optionChipClass } from './cellValues';

export function OptionChip({ option }: { option: SelectOption }) {
  return (
    <span
      className={`inline-flex max-w-full items-center truncate rounded px-1.5 py-0.5 text-xs font-medium ${optionChipClass(option.color)}`}
    >
      {option.label}
    </span>
  );
}
