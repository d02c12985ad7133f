// The signed-in frame route.
export { default } from '../../workspace/AppLayout';
