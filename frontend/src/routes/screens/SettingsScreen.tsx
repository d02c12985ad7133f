// The settings route.
export { default } from '../../settings/SettingsPage';
