// The public view of a shared page.
export { default } from '../../shared/SharedPageView';
