// The administration route.
export { default } from '../../admin/AdminPage';
