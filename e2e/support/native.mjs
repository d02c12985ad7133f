// Native commands from inside the page, over the devhost's bridge exactly as the web application's
// bridge module sends them: for steps whose screens do not exist yet.
export async function invokeNative(page, name, args = {}) {
  const reply = await page.evaluate(
    async ([n, a]) => {
      const response = await fetch('/__bridge/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: n, args: a }),
      });
      return response.json();
    },
    [name, args],
  );
  if ('error' in reply) throw new Error(`${name}: ${reply.error}`);
  return reply.ok;
}

/** JSON-text answers parsed. */
export async function invokeNativeJson(page, name, args = {}) {
  const answer = await invokeNative(page, name, args);
  return typeof answer === 'string' ? JSON.parse(answer) : answer;
}
