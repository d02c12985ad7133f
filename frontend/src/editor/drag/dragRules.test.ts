import { describe, expect, it } from 'vitest';
import { HANDLE_WIDTH, handlePlace, type Box } from './dragRules';

const container: Box = { left: 100, top: 0, right: 900, bottom: 2000 };
const at = (left: number, top = 40, height = 24): Box => ({ left, top, right: left + 300, bottom: top + height });
const handleBox = (kind: Parameters<typeof handlePlace>[0], block: Box) => {
  const { left, top } = handlePlace(kind, block, container, { left: 0, top: 0 });
  return { left: container.left + left, right: container.left + left + HANDLE_WIDTH, top };
};

describe('handle places', () => {
  // Text starts at the block's left edge (a list item's text after its own padding).
  it.each([
    ['a top-level block', 'block', at(100)],
    ['a block in a column', 'column', at(460)],
    ['a list item', 'listItem', at(124)],
    ['a task item', 'listItem', at(104)],
  ] as const)('%s: the handle ends left of the text', (_name, kind, block) => {
    expect(handleBox(kind, block).right).toBeLessThan(block.left);
  });

  it.each([
    ['bullet', 124],
    ['task', 104],
  ])("a %s list's own handle stands clear of its first item's handle", (_name, itemLeft) => {
    const list = at(100, 40, 80);
    const item = at(itemLeft, 40);
    expect(handleBox('list', list).right).toBeLessThanOrEqual(handleBox('listItem', item).left);
  });
});
