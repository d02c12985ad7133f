// The database block with its React view; the view and the database screens load on first use.
import { NodeViewWrapper, ReactNodeViewRenderer, type NodeViewProps } from '@tiptap/react';
import { lazy, Suspense } from 'react';
import { DatabaseBlock, type DatabaseBlockStorage } from './databaseBlock';

const DatabaseBlockView = lazy(() => import('../../databases/container/DatabaseBlockView'));

function BlockNodeView({ node, editor, selected, updateAttributes }: NodeViewProps) {
  const storage = (editor.storage as Record<string, DatabaseBlockStorage | undefined>).databaseBlock;
  const shareToken = storage?.shareToken ?? null;
  const attrs = node.attrs as { databaseId: string | null; activeViewId: string | null; blockHeight: number | null };
  return (
    <NodeViewWrapper data-type="database-block" contentEditable={false}>
      <Suspense fallback={<div className="my-2 h-24 animate-pulse rounded-lg bg-ink-50" />}>
        <DatabaseBlockView
          databaseId={attrs.databaseId}
          activeViewId={attrs.activeViewId}
          blockHeight={attrs.blockHeight}
          shareToken={shareToken}
          readOnly={!!shareToken || !editor.isEditable}
          selected={selected}
          onViewChange={(activeViewId) => updateAttributes({ activeViewId })}
          onHeightChange={(blockHeight) => updateAttributes({ blockHeight })}
        />
      </Suspense>
    </NodeViewWrapper>
  );
}

export const DatabaseBlockWithView = DatabaseBlock.extend({
  addNodeView() {
    // Keys, clicks and drags inside the block belong to the database, not to the editor.
    return ReactNodeViewRenderer(BlockNodeView, { stopEvent: () => true, ignoreMutation: () => true });
  },
});
