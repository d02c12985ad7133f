// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function ResetPasswordScreen() {
  return <Placeholder screen="Reset password" />;
}
