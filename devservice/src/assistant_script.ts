// Scripted stand-in for the model behind the built-in assistant: canned replies read from a JSON file.
import fs from "node:fs";

export interface ScriptedReply {
  match?: string;
  /** Answers a request whose last message is the result of this tool ("*": of any tool). */
  after_tool?: string;
  content?: string | null;
  tool_calls?: { name: string; arguments?: unknown }[];
  reasoning_content?: string;
  credits?: number;
  /** A failure in place of a reply: `error` with `status` (502 when absent); counts no credits. */
  error?: string;
  status?: number;
}

/** What the script picks from: the user's last text, or the tool results that end the history. */
export interface Turn {
  lastUserText: string;
  /** Whether the history ends with tool results rather than a user message. */
  afterTools: boolean;
  /** Names of the tools those results answer (as far as the calls before them tell). */
  answeredTools: string[];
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
  if (!body || !Array.isArray(body.replies) || body.replies.length === 0)
    return `The assistant script ${file} holds no replies`;
  return {
    model: typeof body.model === "string" ? body.model : "dev-scripted",
    replies: body.replies as ScriptedReply[],
  };
}

type Message = { role?: unknown; content?: unknown; tool_call_id?: unknown; tool_calls?: unknown } | null;

/** The user's last text and the tools answered at the end of a chat-completions history. */
export function readTurn(messages: unknown[]): Turn {
  const list = messages as Message[];
  let i = list.length;
  const answeredIds = new Set<unknown>();
  while (i > 0 && list[i - 1]?.role === "tool") answeredIds.add(list[--i]!.tool_call_id);
  const calls = i > 0 ? list[i - 1]?.tool_calls : undefined;
  const answeredTools = Array.isArray(calls)
    ? calls
        .filter((c) => answeredIds.has((c as { id?: unknown } | null)?.id))
        .map((c) => String((c as { function?: { name?: unknown } }).function?.name ?? ""))
    : [];
  const lastUser = [...list].reverse().find((m) => m?.role === "user" && typeof m.content === "string");
  return { lastUserText: (lastUser?.content as string | undefined) ?? "", afterTools: i < list.length, answeredTools };
}

/**
 * After tool results: the first reply whose `after_tool` names one of the answered tools (or "*"),
 * else a plain "Done." so that a matched tool call is not asked for again and again. Otherwise the
 * first reply whose match occurs in the user's last message, else the unmatched replies in turn.
 */
export function pickReply(script: Script, turn: Turn, count: number): ScriptedReply {
  if (turn.afterTools) {
    const after = script.replies.find(
      (r) => r.after_tool === "*" || (r.after_tool !== undefined && turn.answeredTools.includes(r.after_tool)),
    );
    return after ?? { content: "Done." };
  }
  const text = turn.lastUserText.toLowerCase();
  const matched = script.replies.find(
    (r) => typeof r.match === "string" && r.match !== "" && text.includes(r.match.toLowerCase()),
  );
  if (matched) return matched;
  const pool = script.replies.filter((r) => !r.match && r.after_tool === undefined);
  const list = pool.length > 0 ? pool : script.replies;
  return list[count % list.length]!;
}

export function chatCompletion(reply: ScriptedReply, model: string, id: string): unknown {
  const toolCalls = (reply.tool_calls ?? []).map((call, i) => ({
    id: `call_${i}`,
    type: "function",
    function: {
      name: call.name,
      arguments: typeof call.arguments === "string" ? call.arguments : JSON.stringify(call.arguments ?? {}),
    },
  }));
  const message: Record<string, unknown> = {
    role: "assistant",
    content: toolCalls.length > 0 ? (reply.content ?? null) : (reply.content ?? ""),
  };
  if (toolCalls.length > 0) message.tool_calls = toolCalls;
  if (reply.reasoning_content) message.reasoning_content = reply.reasoning_content;
  return {
    id,
    object: "chat.completion",
    model,
    choices: [{ index: 0, message, finish_reason: toolCalls.length > 0 ? "tool_calls" : "stop" }],
  };
}
