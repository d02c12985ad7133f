// Keeps an error inside one part of the screen (a route, the editor, a database, the assistant's
// panel) from taking the whole application down: that part shows a short message with a way to
// try again, and everything around it stays usable.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

interface Props {
  children: ReactNode;
  /** Which part this is, for the console and for tests (`data-part`). */
  part: string;
  /** A change of this value (the route's address, the page id) shows the part again. */
  resetKey?: unknown;
  /** Offered beside "Try again" where the part can be closed (the assistant's panel). */
  onClose?: () => void;
  className?: string;
}

interface State {
  failed: boolean;
  resetKey: unknown;
}

function FailedPart({
  part,
  onRetry,
  onClose,
  className,
}: {
  part: string;
  onRetry(): void;
  onClose?(): void;
  className?: string;
}) {
  const { t } = useTranslation('common');
  return (
    <div
      role="alert"
      data-testid="failed-part"
      data-part={part}
      className={
        className ?? 'm-4 flex items-center gap-3 rounded-md border border-ink-200 bg-white p-3 text-sm text-ink-700'
      }
    >
      <span>{t('failedPart.message')}</span>
      <button type="button" className="rounded px-2 py-1 text-indigo-600 hover:bg-ink-100" onClick={onRetry}>
        {t('failedPart.retry')}
      </button>
      {onClose && (
        <button type="button" className="rounded px-2 py-1 text-ink-600 hover:bg-ink-100" onClick={onClose}>
          {t('close')}
        </button>
      )}
    </div>
  );
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return Object.is(props.resetKey, state.resetKey) ? null : { failed: false, resetKey: props.resetKey };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error(`The ${this.props.part} failed:`, error, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <FailedPart
        part={this.props.part}
        className={this.props.className}
        onClose={this.props.onClose}
        onRetry={() => this.setState({ failed: false })}
      />
    );
  }
}
