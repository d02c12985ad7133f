// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function SettingsScreen() {
  return <Placeholder screen="Settings" />;
}
