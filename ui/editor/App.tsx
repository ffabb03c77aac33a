import { useEffect } from "react";
import { useDocumentStore } from "../bindings/stores";
import { useGlobalShortcuts } from "./actions/useGlobalShortcuts";
import { useSpacePlayback } from "./actions/spacePlayback";
import { EditorFrame } from "./frame/EditorFrame";
import { Inspector } from "./inspector/Inspector";
import { ExportDialog } from "./exportDialog/ExportDialog";
import { HomeScreen } from "./home/HomeScreen";
import { FramePickers } from "./pickers/FramePickers";
import { Timeline } from "./timeline/Timeline";
import { FilePanel } from "./layers/FilePanel";
import { Catalogue } from "./catalogue/Catalogue";
import { LeftPanelOverlays } from "./catalogue/LeftPanelOverlays";
import { connectRenderingSources } from "./shellConnection";
import { startShellDuties } from "./startup";
import { UpdateNotice } from "./update/UpdateNotice";
import { connectFilesAndExport } from "../export/connect";
import "./theme/theme.css";

connectRenderingSources();
// Before the first render: the home screen reads the recent files' previews at once.
connectFilesAndExport();

/** The root: the home screen or the editor, as the open document says; owns the keyboard. */
export function App() {
  useGlobalShortcuts();
  useSpacePlayback();
  useEffect(() => startShellDuties(), []);
  const home = useDocumentStore((s) => s.home);
  if (home)
    return (
      <>
        <HomeScreen />
        <UpdateNotice />
      </>
    );
  return (
    <EditorFrame
      inspector={<Inspector />}
      framePickers={<FramePickers />}
      timeline={<Timeline />}
      filePanel={<FilePanel />}
      catalogue={<Catalogue />}
      overlays={
        <>
          <LeftPanelOverlays />
          <ExportDialog />
          <UpdateNotice />
        </>
      }
    />
  );
}
