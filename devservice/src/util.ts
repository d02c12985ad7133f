// Small helpers shared by the data-access modules and the routes.
import crypto from "node:crypto";
import { badRequest } from "./http/errors.js";

export const newId = (): string => crypto.randomUUID();

export const randomToken = (bytes = 32): string => crypto.randomBytes(bytes).toString("base64url");

export const sha256 = (text: string): string => crypto.createHash("sha256").update(text).digest("hex");

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Parses a JSON column; a damaged value reads as the fallback rather than failing the whole list. */
export function parseJsonColumn<T extends Json>(text: string | null, fallback: T): Json {
  if (text === null) return fallback;
  try {
    return JSON.parse(text) as Json;
  } catch {
    return fallback;
  }
}

/** The request body as an object; anything else is refused. */
export function bodyObject(body: unknown): JsonObject {
  if (body === undefined || body === null) return {};
  if (!isObject(body)) throw badRequest("Request body must be a JSON object");
  return body;
}

/** A string member; absent and null both read as not given. */
export function optionalString(body: JsonObject, key: string): string | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw badRequest(`${key} must be a string`);
  return value;
}

export function requiredString(body: JsonObject, key: string): string {
  const value = optionalString(body, key);
  if (value === undefined || value.trim() === "") throw badRequest(`${key} is required`);
  return value;
}

export function optionalNumber(body: JsonObject, key: string): number | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isFinite(value)) throw badRequest(`${key} must be a number`);
  return value;
}

export function isoDaysFrom(now: Date, days: number): string {
  return new Date(now.getTime() + days * 86400_000).toISOString();
}

export function isoSecondsFrom(now: Date, seconds: number): string {
  return new Date(now.getTime() + seconds * 1000).toISOString();
}

/** Escapes LIKE wildcards so that user text matches literally (with ESCAPE '\'). */
export function likePattern(text: string): string {
  return "%" + text.replace(/[\\%_]/g, (c) => "\\" + c) + "%";
}
