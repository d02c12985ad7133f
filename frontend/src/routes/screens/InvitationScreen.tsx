// The invitation route.
export { default } from '../../account/InvitationPage';
