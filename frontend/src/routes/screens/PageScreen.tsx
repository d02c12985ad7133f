// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function PageScreen() {
  return <Placeholder screen="Page" />;
}
