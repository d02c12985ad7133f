// The lucide icon of a property type, as column headers, menus and lists show it.
import { propertyTypeInfo } from './propertyTypes';

export function PropertyTypeIcon({ type, size = 14, className }: { type: string; size?: number; className?: string }) {
  const Icon = propertyTypeInfo(type).icon;
  return <Icon size={size} className={className} aria-hidden="true" />;
}
