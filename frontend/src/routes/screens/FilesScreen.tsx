// The files route.
export { default } from '../../files/FilesPage';
