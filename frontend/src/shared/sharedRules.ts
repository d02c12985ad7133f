// Layout of a page shared by link.
import { PAGE_WIDTHS } from '../stores/layoutStore';

/** The content column's largest width in pixels, null for the whole width; unknown widths count as "lg". */
export function sharedMaxWidth(pageWidth: string | undefined): number | null {
  const known = PAGE_WIDTHS.find((w) => w.width === pageWidth) ?? PAGE_WIDTHS.find((w) => w.width === 'lg')!;
  return known.maxWidthPx;
}
