// Content of a shared document that this editor's schema has no types for (written by a newer
// client or another tool). The binding to the shared document maps each element and mark by its
// name and deletes, from the shared document itself, whatever the schema cannot build. So the names
// found in the shared document (and in the stored content that will be seeded into it) get stand-in
// types of the same name, shown as a labelled frame around what can be shown, which the binding
// maps one to one; attributes that known types do not declare are declared, unset by default, so
// that none is dropped when the binding writes an element again. Names that arrive while an editor
// is bound are caught before the binding sees them: until the editor is rebuilt with their types,
// the binding builds neutral stand-ins holding the original, and no local change is let through to
// the shared document.
import { Extension, Mark, Node, type AnyExtension, type JSONContent } from '@tiptap/core';
import { Fragment, type Mark as PmMark, type Node as PmNode, type Schema } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { ySyncPluginKey } from 'y-prosemirror';
import * as Y from 'yjs';
import i18n from 'i18next';
import { KEPT_BLOCK, KEPT_INLINE, KEPT_MARK } from './keptContent';
import { CARRIED_MARKS } from './inlineMarks';
import { savedJson } from './savedJson';

type Content = 'none' | 'inline' | 'block';
interface NodeUse {
  inline: boolean;
  content: Content;
  attrs: Set<string>;
}
interface MarkUse {
  attrs: Set<string>;
  /** Written under a hashed key: several of it may lie on one text. */
  overlapping: boolean;
}

type Json = Record<string, unknown>;

// The binding writes a mark that may lie on a text more than once under its name and a hash.
const markName = (key: string) => /^(.*)--[a-zA-Z0-9+/=]{8}$/.exec(key)?.[1] ?? key;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** Whether a name can be a type of its own without changing what the schema's content rules mean. */
function usableName(name: string, known: Schema): boolean {
  if (!name || name === '_' || /\s/.test(name)) return false;
  const groups = new Set(['block', 'inline']);
  for (const type of Object.values(known.nodes)) for (const g of (type.spec.group ?? '').split(' ')) groups.add(g);
  for (const type of Object.values(known.marks)) for (const g of (type.spec.group ?? '').split(' ')) groups.add(g);
  return !groups.has(name);
}

/** The unknown names of one page, gathered from its shared document and stored content. */
export class StandIns {
  readonly nodes = new Map<string, NodeUse>();
  readonly marks = new Map<string, MarkUse>();
  /** Attributes of known node and mark types that their schema does not declare. */
  readonly nodeAttrs = new Map<string, Set<string>>();
  readonly markAttrs = new Map<string, Set<string>>();
  /** Counts the additions; an editor built at an older count lacks types for some names. */
  version = 0;
  /** The count the bound editor was built at. */
  builtAt = 0;

  constructor(private readonly known: Schema) {}

  /** True while names have arrived that the bound editor has no types for. */
  get pending(): boolean {
    return this.builtAt < this.version;
  }

  private static noteAttrs(into: Map<string, Set<string>>, name: string, keys: string[]): boolean {
    if (keys.length === 0) return false;
    const set = into.get(name) ?? new Set<string>();
    into.set(name, set);
    const added = keys.filter((k) => !set.has(k));
    added.forEach((k) => set.add(k));
    return added.length > 0;
  }

  private noteNode(name: string, inline: boolean, content: Content, attrs: Iterable<string>): boolean {
    const known = this.known.nodes[name];
    if (known) {
      const extra = [...attrs].filter((k) => k !== CARRIED_MARKS && !(k in (known.spec.attrs ?? {})));
      return StandIns.noteAttrs(this.nodeAttrs, name, extra);
    }
    if (!usableName(name, this.known)) return false;
    const use = this.nodes.get(name);
    const keys = [...attrs].filter((k) => k !== CARRIED_MARKS);
    if (!use) {
      this.nodes.set(name, { inline, content, attrs: new Set(keys) });
      return true;
    }
    const added = keys.filter((k) => !use.attrs.has(k));
    added.forEach((k) => use.attrs.add(k));
    return added.length > 0;
  }

  private noteMark(key: string, attrs: unknown): boolean {
    const name = markName(key);
    const keys = isObject(attrs) ? Object.keys(attrs) : [];
    const known = this.known.marks[name];
    if (known)
      return StandIns.noteAttrs(
        this.markAttrs,
        name,
        keys.filter((k) => !(k in (known.spec.attrs ?? {}))),
      );
    if (!usableName(name, this.known)) return false;
    const use = this.marks.get(name);
    if (!use) {
      this.marks.set(name, { attrs: new Set(keys), overlapping: name !== key });
      return true;
    }
    const added = keys.filter((k) => !use.attrs.has(k));
    added.forEach((k) => use.attrs.add(k));
    return added.length > 0;
  }

  private noteCarried(value: unknown): boolean {
    if (!Array.isArray(value)) return false;
    let found = false;
    for (const m of value)
      if (isObject(m) && typeof m.type === 'string') found = this.noteMark(m.type, m.attrs) || found;
    return found;
  }

  private bump(found: boolean): boolean {
    if (found) this.version++;
    return found;
  }

  /** Gathers the unknown names of stored content; true when there were new ones. */
  addJson(json: unknown): boolean {
    const walk = (node: unknown, parentInline: boolean): boolean => {
      if (!isObject(node) || typeof node.type !== 'string') return false;
      let found = false;
      const children = Array.isArray(node.content) ? node.content : [];
      const known = this.known.nodes[node.type];
      let inline = known ? known.inlineContent : false;
      if (known) found = this.noteNode(node.type, false, 'none', isObject(node.attrs) ? Object.keys(node.attrs) : []);
      else {
        const holdsInline = children.some(
          (c) => isObject(c) && (c.type === 'text' || this.known.nodes[String(c.type)]?.isInline),
        );
        const content: Content = children.length === 0 ? 'none' : holdsInline ? 'inline' : 'block';
        found = this.noteNode(node.type, parentInline, content, isObject(node.attrs) ? Object.keys(node.attrs) : []);
        inline = this.nodes.get(node.type)?.content === 'inline';
      }
      if (Array.isArray(node.marks))
        for (const m of node.marks)
          if (isObject(m) && typeof m.type === 'string') found = this.noteMark(m.type, m.attrs) || found;
      for (const child of children) found = walk(child, inline) || found;
      return found;
    };
    return this.bump(walk(json, false));
  }

  /** Gathers the unknown names under a shared type; true when there were new ones. */
  addShared(type: Y.XmlFragment | Y.XmlElement | Y.XmlText, parentInline = type instanceof Y.XmlElement): boolean {
    return this.bump(this.walkShared(type, parentInline));
  }

  private walkShared(type: unknown, parentInline: boolean): boolean {
    let found = false;
    if (type instanceof Y.XmlText) {
      for (const d of type.toDelta() as { attributes?: Json }[])
        for (const [key, attrs] of Object.entries(d.attributes ?? {})) found = this.noteMark(key, attrs) || found;
      return found;
    }
    if (!(type instanceof Y.XmlElement) && !(type instanceof Y.XmlFragment)) return false;
    const children = type.toArray();
    let inline = false;
    if (type instanceof Y.XmlElement) {
      const name = type.nodeName;
      const attrs = type.getAttributes() as Json;
      found = this.noteCarried(attrs[CARRIED_MARKS]);
      const known = this.known.nodes[name];
      if (known) {
        inline = known.inlineContent;
        found = this.noteNode(name, false, 'none', Object.keys(attrs)) || found;
      } else {
        const holdsInline = children.some(
          (c) => c instanceof Y.XmlText || (c instanceof Y.XmlElement && this.known.nodes[c.nodeName]?.isInline),
        );
        const content: Content = children.length === 0 ? 'none' : holdsInline ? 'inline' : 'block';
        found = this.noteNode(name, parentInline, content, Object.keys(attrs)) || found;
        inline = this.nodes.get(name)?.content === 'inline';
      }
    }
    for (const child of children) found = this.walkShared(child, inline) || found;
    return found;
  }

  /**
   * Watches the shared document for new names. Registered before the editor binds, so it hears of
   * each change before the binding does.
   */
  watch(fragment: Y.XmlFragment, onNew: () => void): () => void {
    const observer = (events: Y.YEvent<Y.AbstractType<unknown>>[]) => {
      let found = false;
      for (const event of events) {
        const target = event.target;
        if (target instanceof Y.XmlText) found = this.addShared(target, true) || found;
        else if (target instanceof Y.XmlElement && event.changes.keys.size > 0)
          found = this.bump(this.walkAttributes(target)) || found;
        for (const item of event.changes.added) {
          const content = item.content;
          if (content instanceof Y.ContentType) {
            const parent = target instanceof Y.XmlElement ? target : null;
            const parentInline = parent
              ? (this.known.nodes[parent.nodeName]?.inlineContent ??
                this.nodes.get(parent.nodeName)?.content === 'inline')
              : false;
            found = this.addShared(content.type as Y.XmlElement, parentInline) || found;
          }
        }
      }
      if (found) onNew();
    };
    this.addShared(fragment, false);
    fragment.observeDeep(observer);
    return () => fragment.unobserveDeep(observer);
  }

  private walkAttributes(el: Y.XmlElement): boolean {
    const attrs = el.getAttributes() as Json;
    let found = this.noteCarried(attrs[CARRIED_MARKS]);
    const use = this.nodes.get(el.nodeName);
    return this.noteNode(el.nodeName, use?.inline ?? false, use?.content ?? 'none', Object.keys(attrs)) || found;
  }

  /**
   * Stand-in types for the names gathered so far, and the guard for names that come later. A name
   * that another extension of the editor goes by gets no type of its own (the guard's neutral
   * stand-in shows it).
   */
  extensions(reserved: ReadonlySet<string> = new Set()): AnyExtension[] {
    const free = <T>(uses: Map<string, T>) => [...uses].filter(([name]) => !reserved.has(name));
    return [
      ...free(this.nodes).map(([name, use]) => standInNode(name, use)),
      ...free(this.marks).map(([name, use]) => standInMark(name, use)),
      keptAttributes(this.nodeAttrs, this.markAttrs),
      lateNames(this, this.version),
    ];
  }

  inlineName(name: string): boolean {
    return this.nodes.get(name)?.inline ?? false;
  }
}

const label = (name: string) => i18n.t('editor:kept.content', { type: name });
const nullAttrs = (keys: Set<string>) =>
  Object.fromEntries([...keys].map((k) => [k, { default: null, rendered: false }]));

function standInNode(name: string, use: NodeUse): AnyExtension {
  const kind = use.inline ? 'inline' : 'block';
  const tag = use.inline ? 'span' : 'div';
  return Node.create({
    name,
    group: kind,
    inline: use.inline,
    atom: use.content === 'none',
    content: use.content === 'none' ? undefined : use.content === 'inline' ? 'inline*' : 'block*',
    selectable: true,
    draggable: !use.inline,
    addOptions: () => ({ standIn: true }),
    extendNodeSchema: (extension) =>
      (extension.options as { standIn?: boolean } | undefined)?.standIn ? { standIn: true } : {},
    addAttributes: () => nullAttrs(use.attrs),
    parseHTML: () => [],
    renderHTML() {
      const attrs = { [`data-kept-${kind}`]: name, class: `kept-content kept-content--${kind}` };
      if (use.content === 'none') return [tag, { ...attrs, contenteditable: 'false' }, label(name)];
      return [tag, attrs, [tag, { class: 'kept-content__label', contenteditable: 'false' }, label(name)], [tag, 0]];
    },
  });
}

function standInMark(name: string, use: MarkUse): AnyExtension {
  return Mark.create({
    name,
    inclusive: false,
    ...(use.overlapping ? { excludes: '' } : {}),
    addOptions: () => ({ standIn: true }),
    extendMarkSchema: (extension) =>
      (extension.options as { standIn?: boolean } | undefined)?.standIn ? { standIn: true } : {},
    addAttributes: () => nullAttrs(use.attrs),
    parseHTML: () => [],
    renderHTML: () => ['span', { 'data-kept-mark': name }, 0],
  });
}

const present = (attrs: Json | null | undefined) =>
  Object.fromEntries(Object.entries(attrs ?? {}).filter(([, v]) => v !== null && v !== undefined));

/** The undeclared attributes of known types, declared (unset by default) so that none is dropped. */
function keptAttributes(nodeAttrs: Map<string, Set<string>>, markAttrs: Map<string, Set<string>>): AnyExtension {
  const all = [...nodeAttrs, ...markAttrs];
  const keptOf = (name: string, of: Map<string, Set<string>>) =>
    of.has(name) ? { keptAttrs: [...of.get(name)!] } : {};
  return Extension.create({
    name: 'standInAttributes',
    addGlobalAttributes: () => all.map(([name, keys]) => ({ types: [name], attributes: nullAttrs(keys) })),
    extendNodeSchema: (extension) => keptOf(extension.name, nodeAttrs),
    extendMarkSchema: (extension) => keptOf(extension.name, markAttrs),
  });
}

/**
 * Names the bound editor has no types for yet: the binding builds a neutral stand-in holding the
 * original in their place, and until the editor is rebuilt no local change goes out, so none of
 * them is written back under another name or left out.
 */
function lateNames(standIns: StandIns, version: number): AnyExtension {
  return Extension.create({
    name: 'standInLateNames',
    onBeforeCreate() {
      standIns.builtAt = Math.max(standIns.builtAt, version);
      const schema = this.editor.schema;
      const node = schema.node.bind(schema);
      const mark = schema.mark.bind(schema);
      schema.node = (type, attrs, content, marks) => {
        if (typeof type !== 'string' || schema.nodes[type]) return node(type, attrs, content, marks);
        const children: JSONContent[] = [];
        Fragment.from(content as PmNode[] | undefined).forEach((child) => children.push(savedJson(child)));
        const kept = present(attrs as Json);
        const original = {
          type,
          ...(Object.keys(kept).length ? { attrs: kept } : {}),
          ...(children.length ? { content: children } : {}),
        };
        return node(standIns.inlineName(type) ? KEPT_INLINE : KEPT_BLOCK, { original }, undefined, marks);
      };
      schema.mark = (type, attrs) => {
        if (typeof type !== 'string' || schema.marks[type]) return mark(type, attrs);
        const kept = present(attrs as Json);
        return mark(KEPT_MARK, { original: { type, ...(Object.keys(kept).length ? { attrs: kept } : {}) } }) as PmMark;
      };
    },
    addProseMirrorPlugins() {
      return [
        new Plugin({
          key: new PluginKey('standInLateNames'),
          filterTransaction: (tr) => !standIns.pending || !tr.docChanged || !!tr.getMeta(ySyncPluginKey),
        }),
      ];
    },
  });
}
