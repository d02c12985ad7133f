// The workspace's pages as a tree with hover actions and drag and drop.
import { ChevronRight, Copy, Database, FileText, GripVertical, Lock, Plus, Star, Trash2 } from 'lucide-react';
import { useState, type DragEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useMatch, useNavigate } from 'react-router-dom';
import { dropZoneAt, type DropZone } from './dropRules';
import type { PageTreeNode } from './pageTree';

export const DRAG_TYPE = 'pageId';
// Browsers list drag types in lower case.
const hasPageDrag = (e: DragEvent) => e.dataTransfer.types.includes(DRAG_TYPE.toLowerCase());
const INDENT_BASE_PX = 8;
const INDENT_STEP_PX = 14;

export interface TreeActions {
  onAddChild(parentId: string): void;
  onDuplicate(id: string): void;
  onDelete(node: PageTreeNode): void;
  onToggleFavorite(id: string, isFavorite: boolean): void;
  isFavorite(id: string): boolean;
  onDrop(draggedId: string, targetId: string, zone: DropZone): void;
}

export interface PageTreeProps extends TreeActions {
  nodes: PageTreeNode[];
  expanded: ReadonlySet<string>;
  onToggleExpanded(id: string, open?: boolean): void;
}

export function PageTree(props: PageTreeProps) {
  return (
    <div role="tree" data-testid="page-tree">
      {props.nodes.map((n) => (
        <TreeRow key={n.id} node={n} level={0} {...props} />
      ))}
    </div>
  );
}

function TreeRow({ node, level, ...props }: PageTreeProps & { node: PageTreeNode; level: number }) {
  const { t } = useTranslation('sidebar');
  const navigate = useNavigate();
  const openId = useMatch('/app/page/:pageId')?.params.pageId;
  const [zone, setZone] = useState<DropZone | null>(null);
  const open = props.expanded.has(node.id);
  const hasChildren = node.children.length > 0;
  const favorite = props.isFavorite(node.id);
  const title = node.title || t('untitled');

  const onDragStart = (e: DragEvent) => {
    e.dataTransfer.setData(DRAG_TYPE, node.id);
    e.dataTransfer.effectAllowed = 'move';
    e.stopPropagation();
  };
  const onDragOver = (e: DragEvent) => {
    if (!hasPageDrag(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    const rect = e.currentTarget.getBoundingClientRect();
    setZone(dropZoneAt(e.clientY - rect.top, rect.height));
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    const dragged = e.dataTransfer.getData(DRAG_TYPE);
    const rect = e.currentTarget.getBoundingClientRect();
    const at = dropZoneAt(e.clientY - rect.top, rect.height);
    setZone(null);
    if (dragged && dragged !== node.id) props.onDrop(dragged, node.id, at);
  };

  const action = (label: string, icon: JSX.Element, run: () => void) => (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={(e) => {
        e.stopPropagation();
        run();
      }}
      className="rounded p-0.5 text-ink-400 hover:bg-ink-200 hover:text-ink-700"
    >
      {icon}
    </button>
  );

  return (
    <div role="treeitem" aria-expanded={hasChildren ? open : undefined}>
      <div
        data-testid="tree-row"
        data-page-id={node.id}
        data-zone={zone ?? undefined}
        draggable
        onDragStart={onDragStart}
        onDragOver={onDragOver}
        onDragLeave={() => setZone(null)}
        onDrop={onDrop}
        onClick={() => navigate(`/app/page/${node.id}`)}
        style={{ paddingLeft: INDENT_BASE_PX + INDENT_STEP_PX * level }}
        className={`group relative flex h-7 cursor-pointer items-center gap-1 rounded-md pr-1 text-sm ${
          openId === node.id ? 'bg-indigo-50 font-medium text-indigo-900' : 'text-ink-700 hover:bg-ink-100'
        } ${zone === 'child' ? 'ring-2 ring-inset ring-indigo-400' : ''}`}
      >
        {zone === 'before' && (
          <span className="pointer-events-none absolute inset-x-1 top-0 h-0.5 rounded bg-indigo-500" />
        )}
        {zone === 'after' && (
          <span className="pointer-events-none absolute inset-x-1 bottom-0 h-0.5 rounded bg-indigo-500" />
        )}
        <span title={t('dragToReorder')} className="-ml-1 cursor-grab text-ink-300 opacity-0 group-hover:opacity-100">
          <GripVertical size={12} />
        </span>
        <span className="flex w-4 shrink-0 justify-center">
          {hasChildren && (
            <button
              type="button"
              aria-label={open ? t('collapseAll') : t('expandAll')}
              onClick={(e) => {
                e.stopPropagation();
                props.onToggleExpanded(node.id);
              }}
              className="rounded text-ink-400 hover:bg-ink-200"
            >
              <ChevronRight size={14} className={`transition-transform duration-150 ${open ? 'rotate-90' : ''}`} />
            </button>
          )}
        </span>
        <span className="flex w-5 shrink-0 justify-center">
          {node.icon ? (
            node.icon
          ) : node.page_type === 'database' ? (
            <Database size={14} className="text-ink-400" />
          ) : (
            <FileText size={14} className="text-ink-400" />
          )}
        </span>
        <span className="min-w-0 flex-1 truncate" title={title}>
          {title}
        </span>
        {node.locked_by && (
          <span title={t('locked')} className="shrink-0 text-ink-400">
            <Lock size={12} />
          </span>
        )}
        {/* Drawn by CSS hover so that a drag ending elsewhere leaves no row stuck in its hover state. */}
        <span className="hidden shrink-0 items-center gap-0.5 group-hover:flex" data-testid="row-actions">
          {action(
            favorite ? t('removeFromFavorites') : t('addToFavorites'),
            <Star size={13} className={favorite ? 'fill-amber-400 text-amber-500' : ''} />,
            () => props.onToggleFavorite(node.id, favorite),
          )}
          {action(t('addChildPage'), <Plus size={13} />, () => props.onAddChild(node.id))}
          {action(t('duplicatePage'), <Copy size={13} />, () => props.onDuplicate(node.id))}
          {action(t('deletePage'), <Trash2 size={13} />, () => props.onDelete(node))}
        </span>
      </div>
      {hasChildren && (
        <div
          className="grid transition-[grid-template-rows] duration-[180ms] ease-out"
          style={{ gridTemplateRows: open ? '1fr' : '0fr' }}
        >
          <div className="overflow-hidden" role="group">
            {open && node.children.map((c) => <TreeRow key={c.id} node={c} level={level + 1} {...props} />)}
          </div>
        </div>
      )}
    </div>
  );
}
