// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function SharedPageScreen() {
  return <Placeholder screen="Shared page" />;
}
