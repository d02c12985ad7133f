// When the query cache hears that the window came back to the front. The query library only
// watches the page's visibility, which the program's web view leaves "visible" while the window
// sits behind others; the window's focus event is what tells that the user came back. Neither
// event marks the window as unfocused, so retries never wait for the user.
import { focusManager } from '@tanstack/react-query';

type Target = Pick<Window, 'addEventListener' | 'removeEventListener'>;

export function followWindowFocus(win: Target = window): void {
  focusManager.setEventListener((recheck) => {
    const onEvent = () => recheck();
    win.addEventListener('focus', onEvent);
    win.addEventListener('visibilitychange', onEvent);
    return () => {
      win.removeEventListener('focus', onEvent);
      win.removeEventListener('visibilitychange', onEvent);
    };
  });
}
