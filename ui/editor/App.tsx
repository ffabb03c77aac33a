import { useEffect } from "react";
import { useDocumentStore } from "../bindings/stores";
import { useGlobalShortcuts, useSpacePlayback } from "./actions";
import { EditorFrame } from "./frame";
import { Inspector } from "./inspector";
import { ExportDialog } from "./exportDialog";
import { HomeScreen } from "./home";
import { FramePickers } from "./pickers";
import { Timeline } from "./timeline";
import { FilePanel } from "./layers";
import { Catalogue, LeftPanelOverlays } from "./catalogue";
import { connectRenderingSources } from "./shellConnection";
import { startShellDuties } from "./startup";
import { UpdateNotice } from "./update";
import { HistoryNotice } from "./historyNotice";
import { connectFilesAndExport } from "../export/connect";
import "./theme";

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
          <HistoryNotice />
        </>
      }
    />
  );
}
