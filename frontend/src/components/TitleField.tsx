// The editable title of a page: a field that wraps like the heading it stands for. A one-line
// <input> cannot wrap, so a title longer than its column was cut off at the column's edge (and a
// long first word showed as its first letters). This is a textarea that grows with its text.
// A title has no line breaks: Enter is the caller's key (`onEnter`), and a break pasted or dropped
// in becomes a space where it stood.
import { useLayoutEffect, useRef, type ChangeEvent, type KeyboardEvent, type RefObject } from 'react';

export interface TitleFieldProps {
  value: string;
  placeholder: string;
  /** The look: font size, weight, colours, margins. */
  className: string;
  testId: string;
  onChange(value: string): void;
  /** Enter outside a composition; without it Enter does nothing. */
  onEnter?(): void;
  fieldRef?: RefObject<HTMLTextAreaElement>;
}

/** Line breaks as the field's value holds them (a textarea's value has LF only). */
const BREAKS = /\n/g;

/** Fits the field's height to its text, so it shows every line and never scrolls inside. */
function fitHeight(field: HTMLTextAreaElement): void {
  field.style.height = '0';
  field.style.height = `${field.scrollHeight}px`;
}

export function TitleField({ value, placeholder, className, testId, onChange, onEnter, fieldRef }: TitleFieldProps) {
  const ownRef = useRef<HTMLTextAreaElement>(null);
  const ref = fieldRef ?? ownRef;

  useLayoutEffect(() => {
    if (ref.current) fitHeight(ref.current);
  }, [ref, value]);

  // The column's width changes with the window and the side panels; the height follows it. Only
  // a change of width refits, since the fit itself changes the height.
  useLayoutEffect(() => {
    const field = ref.current;
    if (!field || typeof ResizeObserver === 'undefined') return;
    let width = field.clientWidth;
    const observer = new ResizeObserver(() => {
      if (field.clientWidth === width) return;
      width = field.clientWidth;
      fitHeight(field);
    });
    observer.observe(field);
    return () => observer.disconnect();
  }, [ref]);

  const change = (event: ChangeEvent<HTMLTextAreaElement>) => {
    const field = event.target;
    if (!field.value.includes('\n')) {
      onChange(field.value);
      return;
    }
    // One space for each break keeps every offset, so the caret stays where the paste left it.
    const caret = field.selectionStart;
    const clean = field.value.replace(BREAKS, ' ');
    field.value = clean;
    field.setSelectionRange(caret, caret);
    onChange(clean);
  };

  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onEnter?.();
  };

  return (
    <textarea
      ref={ref}
      rows={1}
      className={`block w-full resize-none overflow-hidden bg-transparent [overflow-wrap:anywhere] focus:outline-none ${className}`}
      placeholder={placeholder}
      value={value}
      onChange={change}
      onKeyDown={keyDown}
      data-testid={testId}
    />
  );
}
