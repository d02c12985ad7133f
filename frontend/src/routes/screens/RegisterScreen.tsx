// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function RegisterScreen() {
  return <Placeholder screen="Registration" />;
}
