import { useEffect } from "react";
import { useDocumentStore } from "../bindings/stores";
import { useGlobalShortcuts } from "./actions/useGlobalShortcuts";
import { EditorFrame } from "./frame/EditorFrame";
import { HomeScreen } from "./home/HomeScreen";
import { Timeline } from "./timeline/Timeline";
import { connectRenderingSources } from "./shellConnection";
import { startShellDuties } from "./startup";
import "./theme/theme.css";

connectRenderingSources();

/** The root: the home screen or the editor, as the open document says; owns the keyboard. */
export function App() {
  useGlobalShortcuts();
  useEffect(() => startShellDuties(), []);
  const home = useDocumentStore((s) => s.home);
  return home ? <HomeScreen /> : <EditorFrame timeline={<Timeline />} />;
}
