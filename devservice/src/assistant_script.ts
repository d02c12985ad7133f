// Scripted stand-in for the model behind the built-in assistant: canned replies read from a JSON file.
import fs from "node:fs";

export interface ScriptedReply {
  match?: string;
  content?: string | null;
  tool_calls?: { name: string; arguments?: unknown }[];
  reasoning_content?: string;
  credits?: number;
}

export interface Script {
  model: string;
  replies: ScriptedReply[];
}

/** Reads the file each time, so that tests and demos can change it while the service runs. */
export function loadScript(file: string): Script | string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(fs.readFileSync(file, "utf8"));
  } catch (err) {
    return `Cannot read the assistant script ${file}: ${(err as Error).message}`;
  }
  const body = Array.isArray(parsed) ? { replies: parsed } : (parsed as { model?: unknown; replies?: unknown });
  if (!body || !Array.isArray(body.replies) || body.replies.length === 0) return `The assistant script ${file} holds no replies`;
  return { model: typeof body.model === "string" ? body.model : "dev-scripted", replies: body.replies as ScriptedReply[] };
}

/** The first reply whose match occurs in the user's last message, else the unmatched replies in turn. */
export function pickReply(script: Script, lastUserText: string, turn: number): ScriptedReply {
  const text = lastUserText.toLowerCase();
  const matched = script.replies.find((r) => typeof r.match === "string" && r.match !== "" && text.includes(r.match.toLowerCase()));
  if (matched) return matched;
  const pool = script.replies.filter((r) => !r.match);
  const list = pool.length > 0 ? pool : script.replies;
  return list[turn % list.length]!;
}

export function chatCompletion(reply: ScriptedReply, model: string, id: string): unknown {
  const toolCalls = (reply.tool_calls ?? []).map((call, i) => ({
    id: `call_${i}`,
    type: "function",
    function: { name: call.name, arguments: typeof call.arguments === "string" ? call.arguments : JSON.stringify(call.arguments ?? {}) },
  }));
  const message: Record<string, unknown> = { role: "assistant", content: toolCalls.length > 0 ? reply.content ?? null : reply.content ?? "" };
  if (toolCalls.length > 0) message.tool_calls = toolCalls;
  if (reply.reasoning_content) message.reasoning_content = reply.reasoning_content;
  return {
    id,
    object: "chat.completion",
    model,
    choices: [{ index: 0, message, finish_reason: toolCalls.length > 0 ? "tool_calls" : "stop" }],
  };
}
