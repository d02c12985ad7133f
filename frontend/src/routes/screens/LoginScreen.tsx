// The login route.
export { default } from '../../account/LoginPage';
