// The register route.
export { default } from '../../account/RegisterPage';
