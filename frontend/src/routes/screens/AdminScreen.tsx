// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function AdminScreen() {
  return <Placeholder screen="Administration" />;
}
