// The frame a modal dialog stands in: a dimmed layer over the window with the dialog's box on it,
// and the title line with its close button that dialogs open with.
// Only the layer itself dismisses, never a press or click inside the box. The frame adds no keys and
// moves no focus: Escape and the first focused field stay each dialog's own.
import { useRef, type MouseEvent, type ReactNode } from 'react';
import { X } from 'lucide-react';

export interface DialogFrameProps {
  /** The box's accessible name, where the dialog has one. */
  label?: string;
  testId?: string;
  /** The box's own look: size, corners, padding, shadow, inner layout. */
  className: string;
  /** How high the layer stacks and where it places the box ('z-50 items-center p-4'). */
  layerClassName: string;
  layerTestId?: string;
  /** A layer that takes clicks is marked as no content of its own where the dialog asks for it. */
  layerRole?: 'presentation';
  /**
   * 'click' dismisses on a whole click on the layer: pressed and released there, so a drag that
   * starts in a field of the box (selecting its text) and ends on the layer keeps the dialog open.
   * 'press' dismisses as soon as a press starts on the layer.
   */
  dismissOn: 'click' | 'press';
  /** Clicks inside the box go no further than the box (the dialog's ancestors never see them). */
  keepClicksInside?: boolean;
  onDismiss(): void;
  children: ReactNode;
}

export function DialogFrame(props: DialogFrameProps) {
  // A click whose press began inside the box lands on the layer too (the nearest element both
  // ends share), so the click alone cannot tell a drag out of a field from a click beside the box.
  const pressedOnLayer = useRef(false);
  const onPress = (e: MouseEvent) => {
    pressedOnLayer.current = e.target === e.currentTarget;
    if (props.dismissOn === 'press' && pressedOnLayer.current) props.onDismiss();
  };
  const onClick = (e: MouseEvent) => {
    if (props.dismissOn === 'click' && pressedOnLayer.current && e.target === e.currentTarget) props.onDismiss();
  };
  return (
    <div
      className={`fixed inset-0 flex justify-center bg-black/30 ${props.layerClassName}`}
      onClick={onClick}
      onMouseDown={onPress}
      role={props.layerRole}
      data-testid={props.layerTestId}
    >
      <div
        className={props.className}
        onClick={props.keepClicksInside ? (e) => e.stopPropagation() : undefined}
        role="dialog"
        aria-label={props.label}
        data-testid={props.testId}
      >
        {props.children}
      </div>
    </div>
  );
}

/** A dialog's title line with its close button; `className` spaces it from what follows. */
export function DialogTitle({ title, className, onClose }: { title: string; className: string; onClose(): void }) {
  return (
    <div className={`flex items-center justify-between ${className}`}>
      <h2 className="text-base font-semibold text-ink-800">{title}</h2>
      <button type="button" className="rounded p-1 text-ink-500 hover:bg-ink-100" onClick={onClose} aria-label="Close">
        <X size={16} />
      </button>
    </div>
  );
}
