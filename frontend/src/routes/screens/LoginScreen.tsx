// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function LoginScreen() {
  return <Placeholder screen="Sign in" />;
}
