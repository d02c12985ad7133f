// The oauth callback route.
export { default } from '../../account/OAuthCallbackPage';
