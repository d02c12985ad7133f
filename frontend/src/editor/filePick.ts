// The system file chooser for one file. The input element stays in the document, and held here,
// until the chooser answers: a detached input that only its own handler refers to can be
// collected while the chooser is open, and the chosen file then never arrives.
const waiting = new Map<HTMLInputElement, () => void>();

/** The chosen file, or null when the chooser was closed without one. */
export function pickFile(accept: string): Promise<File | null> {
  // A chooser that never told its end (no "cancel" event in older engines) ends here.
  for (const end of [...waiting.values()]) end();
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.hidden = true;
    input.dataset.filePick = '';
    const end = (file: File | null = null) => {
      if (!waiting.delete(input)) return;
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => end(input.files?.[0] ?? null));
    input.addEventListener('cancel', () => end());
    waiting.set(input, end);
    document.body.append(input);
    input.click();
  });
}
