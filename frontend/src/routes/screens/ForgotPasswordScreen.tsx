// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function ForgotPasswordScreen() {
  return <Placeholder screen="Forgot password" />;
}
