// Formula properties as the web application's formula engine reads them, and the refusal of a
// formula that would close a cycle of references (a stored cycle makes every row's values depend
// on where the evaluation entered it). Called on the request's thread, like every route.
import { formulaCycleError, type FormulaProperty } from "#formula";
import type { PropertyRecord } from "./db/databases.js";
import { badRequest } from "./http/errors.js";
import { isObject, type Json } from "./util.js";

export function engineProperties(properties: readonly PropertyRecord[]): FormulaProperty[] {
  return properties.map((p) => ({
    id: p.id,
    name: p.name,
    type: p.type,
    config: isObject(p.config) ? p.config : null,
  }));
}

/**
 * Throws 400 when the property, with the type and config it is about to get, is a formula that
 * references itself or closes a cycle through the database's other formulas.
 */
export function refuseFormulaCycle(
  stored: readonly PropertyRecord[],
  property: { id: string; type: string; config: Json },
): void {
  if (property.type !== "formula" || !isObject(property.config)) return;
  const formula = property.config.formula;
  if (typeof formula !== "string" || formula.trim() === "") return;
  const others = engineProperties(stored.filter((p) => p.id !== property.id));
  const own: FormulaProperty = { id: property.id, name: "", type: property.type, config: property.config };
  const error = formulaCycleError(formula, [...others, own], property.id);
  if (error !== null) throw badRequest(error);
}
