import { describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  applyRowQuery,
  parseRowQuery,
  type PropertyInfo,
  type RowFilter,
  type RowSort,
} from "../src/rules/row_query.js";

const props: PropertyInfo[] = [
  { id: "name", type: "text", config: {} },
  { id: "qty", type: "number", config: {} },
  { id: "due", type: "date", config: {} },
  { id: "done", type: "checkbox", config: {} },
  {
    id: "status",
    type: "select",
    config: {
      options: [
        { id: "o1", label: "Todo", color: "gray" },
        { id: "o2", label: "Doing", color: "blue" },
        { label: "Done", color: "green" },
      ],
    },
  },
  {
    id: "tags",
    type: "multi_select",
    config: {
      options: [
        { id: "t1", label: "red" },
        { id: "t2", label: "blue" },
      ],
    },
  },
];

const rows = [
  {
    id: "a",
    cells: { name: "Apple pie", qty: 10, due: { start: "2024-03-05" }, done: true, status: "o1", tags: ["t1"] },
  },
  {
    id: "b",
    cells: {
      name: "banana",
      qty: "9",
      due: { start: "2024-03-05T23:30:00.000Z" },
      done: false,
      status: "Doing",
      tags: ["t1", "t2"],
    },
  },
  { id: "c", cells: { name: "Cherry", qty: 100, due: "2024-01-01", status: "Done" } },
  { id: "d", cells: { name: "", qty: null, tags: [] } },
];

const ids = (filters: RowFilter[], sorts: RowSort[] = [], filterOp: "and" | "or" = "and") =>
  applyRowQuery(rows, props, { filters, sorts, filterOp })
    .map((r) => r.id)
    .join("");

const f = (property_id: string, operator: string, value: unknown = ""): RowFilter => ({ property_id, operator, value });

describe("row filters", () => {
  const cases: [string, RowFilter[], string][] = [
    ["text contains ignores case", [f("name", "contains", "AN")], "b"],
    ["text does not contain", [f("name", "not_contains", "an")], "acd"],
    ["text is exactly", [f("name", "equals", "cherry")], "c"],
    ["text starts / ends with", [f("name", "starts_with", "app"), f("name", "ends_with", "PIE")], "a"],
    ["text empty", [f("name", "is_empty")], "d"],
    ["number compares numerically, numeric text included", [f("qty", "greater_than", 9)], "ac"],
    ["number below, not as text (9 < 10 < 100)", [f("qty", "less_than", "10")], "b"],
    ["number equals", [f("qty", "equals", 9)], "b"],
    ["number not equal keeps empty cells", [f("qty", "not_equals", 10)], "bcd"],
    ["number without value filters nothing", [f("qty", "equals", "")], "abcd"],
    ["number empty", [f("qty", "is_empty")], "d"],
    ["date is on, by calendar date", [f("due", "equals", "2024-03-05")], "ab"],
    ["date before / after", [f("due", "less_than", "2024-03-01")], "c"],
    ["date after", [f("due", "greater_than", "2024-01-01")], "ab"],
    ["date not empty", [f("due", "is_not_empty")], "abc"],
    ["checkbox checked", [f("done", "is_checked")], "a"],
    ["checkbox unchecked includes absent", [f("done", "is_not_checked")], "bcd"],
    ["select by option id, cells holding labels match", [f("status", "equals", "o2")], "b"],
    ["option without id is known by its label", [f("status", "equals", "Done")], "c"],
    ["select is not", [f("status", "not_equals", "o1")], "bcd"],
    ["select empty", [f("status", "is_empty")], "d"],
    ["multi-select contains the option", [f("tags", "equals", "t2")], "b"],
    ["multi-select is not", [f("tags", "not_equals", "t1")], "cd"],
    ["empty array counts as empty", [f("tags", "is_empty")], "cd"],
    ["filter on a removed property is ignored", [f("gone", "equals", "x")], "abcd"],
    ["AND of two", [f("tags", "equals", "t1"), f("done", "is_checked")], "a"],
  ];
  for (const [name, filters, expected] of cases) {
    it(name, () => assert.equal(ids(filters), expected));
  }

  it("OR matches any filter, and a filter still without value does not widen it", () => {
    assert.equal(ids([f("name", "equals", "cherry"), f("done", "is_checked")], [], "or"), "ac");
    assert.equal(ids([f("name", "equals", "cherry"), f("name", "contains", "")], [], "or"), "c");
  });
});

describe("row sorts", () => {
  const cases: [string, RowSort[], string][] = [
    ["numbers ascending, empty last", [{ property_id: "qty", direction: "asc" }], "bacd"],
    ["numbers descending, empty still last", [{ property_id: "qty", direction: "desc" }], "cabd"],
    ["text ignores case", [{ property_id: "name", direction: "asc" }], "abcd"],
    ["select follows the option order", [{ property_id: "status", direction: "desc" }], "cbad"],
    ["dates", [{ property_id: "due", direction: "asc" }], "cabd"],
    // a and b share a calendar day: the time of day decides before the next sort does.
    [
      "earlier sorts decide first, by the whole instant",
      [
        { property_id: "due", direction: "asc" },
        { property_id: "name", direction: "desc" },
      ],
      "cabd",
    ],
    [
      "ties of the first sort go to the next",
      [
        { property_id: "done", direction: "asc" },
        { property_id: "name", direction: "desc" },
      ],
      "cbda",
    ],
  ];
  for (const [name, sorts, expected] of cases) {
    it(name, () => assert.equal(ids([], sorts), expected));
  }
});

describe("row query parameters", () => {
  it("reads filters, sorts and the operator, and names a malformed parameter", () => {
    const q = parseRowQuery({
      filters: JSON.stringify([f("qty", "equals", 1)]),
      sorts: JSON.stringify([{ property_id: "qty", direction: "desc" }]),
      filter_op: "or",
    });
    assert.deepEqual(q, {
      filters: [f("qty", "equals", 1)],
      sorts: [{ property_id: "qty", direction: "desc" }],
      filterOp: "or",
    });
    assert.deepEqual(parseRowQuery({}), { filters: [], sorts: [], filterOp: "and" });
    assert.equal(parseRowQuery({ filters: "{not json" }), "Invalid filters");
    assert.equal(parseRowQuery({ sorts: "{}" }), "Invalid sorts");
  });
});
