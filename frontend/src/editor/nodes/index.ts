// The program's own nodes, in the editor's extension order.
import './media.css';
export { Image } from './image';
export { ImageCleanup, type ImageCleanupStorage } from './imageCleanup';
export { FileAttachment, type FileAttachmentAttrs } from './fileAttachment';
export { Youtube } from './youtube';
export { GenericEmbed } from './genericEmbed';
export { MathBlock } from './mathBlock';
export { DatabaseBlockWithView as DatabaseBlock } from './databaseBlockView';
export type { DatabaseBlockStorage } from './databaseBlock';
export { Callout } from './callout';
export { Toggle } from './toggle';
export { ColumnLayout } from './columnLayout';
export { Column } from './column';
export { PageMention } from './pageMention';
export { UserMention } from './userMention';
export { DateMention } from './dateMention';
