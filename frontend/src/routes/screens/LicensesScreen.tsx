// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function LicensesScreen() {
  return <Placeholder screen="Open-source notices" />;
}
