// The licenses route.
export { default } from '../../account/LicensesPage';
