// How another collaborator's caret is drawn: names go in as text, colours only after a check.
import { safeColor } from './cursorColor';

export function renderCollabCursor(user: Record<string, unknown>): HTMLElement {
  const color = safeColor(user.color);
  const caret = document.createElement('span');
  caret.className = 'collaboration-cursor__caret';
  caret.style.borderColor = color;
  const label = document.createElement('div');
  label.className = 'collaboration-cursor__label';
  label.style.backgroundColor = color;
  label.textContent = typeof user.name === 'string' ? user.name : 'Unknown';
  caret.appendChild(label);
  return caret;
}
