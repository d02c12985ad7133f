// Stored content as suites build and search it.

// A 2x1 PNG: one red and one blue pixel.
export const TWO_PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEElEQVR4nGP4z8DAwMDAAAAN/AL+o1jKtQAAAABJRU5ErkJggg==',
  'base64',
);

const walk = (node, visit) => {
  visit(node);
  for (const child of node?.content ?? []) walk(child, visit);
};

/** Every node of `type` in stored content, in document order. */
export function nodesOf(content, type) {
  const found = [];
  walk(content, (node) => node?.type === type && found.push(node));
  return found;
}
