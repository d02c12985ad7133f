// Asks for the address of a YouTube video or a web embed.
import { useEffect, useRef, useState } from 'react';
import { useShortcut } from '../../workspace/shortcutDispatcher';
import { checkUrl } from './pickerRules';

export interface UrlDialogProps {
  title: string;
  placeholder: string;
  /** False when the address cannot be used after all: the dialog stays open with the error. */
  onConfirm(url: string): boolean;
  onClose(): void;
}

export const URL_DIALOGS = {
  youtube: { title: 'Embed YouTube video', placeholder: 'https://www.youtube.com/watch?v=dQw4w9WgXcQ' },
  embed: { title: 'Embed URL (Figma, Loom, …)', placeholder: 'https://www.figma.com/file/abc123/Design' },
} as const;

const INVALID = 'Please enter a valid URL (e.g. https://example.com)';

export function UrlDialog({ title, placeholder, onConfirm, onClose }: UrlDialogProps) {
  const [text, setText] = useState('');
  const [error, setError] = useState('');
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  const confirm = () => {
    const check = checkUrl(text);
    if (check.kind === 'empty') onClose();
    else if (check.kind === 'invalid' || !onConfirm(check.url)) {
      setError(INVALID);
      field.current?.focus();
    }
  };
  useShortcut('confirmEditorDialog', confirm);
  useShortcut('closeEditorDialog', onClose);

  return (
    <div
      className="editor-dialog-backdrop"
      data-testid="url-dialog"
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div className="editor-dialog" role="dialog" aria-label={title}>
        <h2 className="editor-dialog-title">{title}</h2>
        <input
          ref={field}
          className="editor-dialog-input"
          type="text"
          value={text}
          placeholder={placeholder}
          onChange={(e) => {
            setText(e.target.value);
            setError('');
          }}
        />
        <div className="editor-dialog-error" role="alert">
          {error}
        </div>
        <div className="editor-dialog-buttons">
          <button type="button" className="editor-dialog-button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="editor-dialog-button editor-dialog-button--primary" onClick={confirm}>
            Embed
          </button>
        </div>
      </div>
    </div>
  );
}
