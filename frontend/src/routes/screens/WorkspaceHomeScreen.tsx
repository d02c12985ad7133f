// The workspace home route.
export { default } from '../../home/WorkspaceHomePage';
