// Route placeholder until the screen itself lands.
import { Placeholder } from '../../components/Placeholder';

export default function WorkspaceHomeScreen() {
  return <Placeholder screen="Workspace home" />;
}
