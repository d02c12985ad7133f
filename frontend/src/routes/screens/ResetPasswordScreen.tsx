// The reset password route.
export { default } from '../../account/ResetPasswordPage';
