// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function OAuthCallbackScreen() {
  return <Placeholder screen="Signing in with a provider" />;
}
