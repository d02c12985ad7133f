// Full-window overlay shown while an image is compressed before upload (fixed English text).

export interface ProgressOverlay {
  setProgress(percent: number): void;
  remove(): void;
}

export function showCompressionOverlay(): ProgressOverlay {
  const root = document.createElement('div');
  root.setAttribute('role', 'status');
  root.setAttribute('data-testid', 'compression-overlay');
  root.className = 'fixed inset-0 z-[10000] flex items-center justify-center bg-black/40';
  const box = document.createElement('div');
  box.className = 'w-72 rounded-xl bg-white px-5 py-4 shadow-modal';
  const label = document.createElement('p');
  label.className = 'mb-3 text-sm text-ink-700';
  label.textContent = 'Compressing image…';
  const track = document.createElement('div');
  track.className = 'h-1 w-full overflow-hidden rounded bg-ink-100';
  const bar = document.createElement('div');
  bar.className = 'h-full bg-indigo-500 transition-all';
  bar.style.width = '0%';
  track.appendChild(bar);
  box.append(label, track);
  root.appendChild(box);
  document.body.appendChild(root);
  return {
    setProgress(percent) {
      bar.style.width = `${percent}%`;
    },
    remove() {
      root.remove();
    },
  };
}
