// The document-start scripts of the command bridge. The page script defines window.__ombry in the
// page's world; the relay runs in the isolated "ombry" world, the only one that can reach the
// native message handler. They talk through DOM CustomEvents carrying JSON text. Main thread.
#pragma once

namespace ombry::shell::webkit {

// A call leaves the page as an ombry:invoke event, the relay posts its text to the native handler,
// and the answer returns as an ombry:reply event that settles the promise stored under the same
// id. Native events arrive as ombry:event and go to the page's listeners without passing through
// the relay's code. The worlds share the document but not their JavaScript objects, so the relay
// must be injected under this same name, in which the handler is registered.
inline constexpr const char* kBridgeWorld = "ombry";

// Each id is stored in pending until its first reply; a reply with an unknown id is ignored.
// Arguments that JSON.stringify refuses, such as a cycle, reject the call before anything is
// stored. With a large, a small and another large text queued, flush posts the first two together
// and waits for a further frame before the third. The 100 ms timer stands in when no frame comes,
// and done keeps the task from running twice. Every listen call wraps its handler, so one
// registered twice runs twice and each returned function removes only its own entry.
inline constexpr const char* kPageBridgeScript = R"JS((() => {
  if (window.__ombry) return;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const deliver = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try { handler(payload); } catch (error) { console.error(error); }
    }
  };
  document.addEventListener('ombry:reply', (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch { return; }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if ('error' in message) call.reject(message.error); else call.resolve(message.ok);
  });
  document.addEventListener('ombry:event', (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch { return; }
    deliver(message.event, message.payload);
  });
  // Building the text of a message of megabytes and posting it each hold the page for tens of
  // milliseconds: such a message is posted after the next frame, so the two do not make one long
  // task, and later messages wait behind it to keep their order. Hidden pages get no frames.
  const kLarge = 1 << 20;
  const queued = [];
  // One event per direction, re-initialised for each message, so a call allocates no DOM event
  // and no wrapper in either world. A message sent while it is still being dispatched gets a new one.
  const invokeEvent = new CustomEvent('ombry:invoke');
  const post = (text) => {
    const event = invokeEvent.eventPhase === 0 ? invokeEvent : new CustomEvent('ombry:invoke');
    event.initCustomEvent('ombry:invoke', false, false, text);
    document.dispatchEvent(event);
  };
  const afterNextFrame = (task) => {
    let done = false;
    const once = () => { if (!done) { done = true; task(); } };
    requestAnimationFrame(() => setTimeout(once, 0));
    setTimeout(once, 100);
  };
  const flush = () => {
    while (queued.length > 0) {
      post(queued.shift());
      if (queued.length > 0 && queued[0].length >= kLarge) { afterNextFrame(flush); return; }
    }
  };
  const send = (text) => {
    if (queued.length === 0 && text.length < kLarge) { post(text); return; }
    queued.push(text);
    if (queued.length === 1) afterNextFrame(flush);
  };
  const bridge = {
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        let message;
        if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
          const bytes = args instanceof ArrayBuffer ? new Uint8Array(args)
            : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
          message = { id, name: String(name), raw: Array.from(bytes) };
        } else {
          message = { id, name: String(name), args: args === undefined ? {} : args };
        }
        let text;
        try { text = JSON.stringify(message); } catch (error) { reject(String(error)); return; }
        pending.set(id, { resolve, reject });
        send(text);
      });
    },
    listen(event, handler) {
      const key = String(event);
      if (!listeners.has(key)) listeners.set(key, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(key).add(entry);
      return () => { listeners.get(key)?.delete(entry); };
    },
    emit(event, payload) { deliver(String(event), payload); },
  };
  Object.defineProperty(window, '__ombry', { value: Object.freeze(bridge), writable: false, configurable: false });
})();)JS";

// The id must stay the first key of the message: from {"id":7,"name":"x","args":{}} the pattern
// takes 7 without parsing the rest. It is needed only when the native side rejects the post, since
// a normal reply already carries its id in the text, which is passed on unchanged. The rejection
// is turned into an object with id and error, so the page rejects the matching call. Text that
// does not start this way is dropped without a reply.
inline constexpr const char* kRelayScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ombry;
  if (!handler) return;
  const replyEvent = new CustomEvent('ombry:reply');
  const send = (text) => {
    const event = replyEvent.eventPhase === 0 ? replyEvent : new CustomEvent('ombry:reply');
    event.initCustomEvent('ombry:reply', false, false, text);
    document.dispatchEvent(event);
  };
  document.addEventListener('ombry:invoke', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    // The page script writes the id first; reading it from there spares parsing a message that
    // may carry megabytes, on the page's thread.
    const head = /^\{"id":(\d+),/.exec(text);
    if (!head) return;
    const id = Number(head[1]);
    handler.postMessage(text).then(
      (reply) => send(String(reply)),
      (error) => send(JSON.stringify({ id, error: String((error && error.message) || error) })));
  });
})();)JS";

}  // namespace ombry::shell::webkit
