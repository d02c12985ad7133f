// The forgot password route.
export { default } from '../../account/ForgotPasswordPage';
