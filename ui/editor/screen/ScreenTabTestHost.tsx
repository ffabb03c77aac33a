import { createRoot } from "react-dom/client";
import { useEditorStore, useDocumentStore } from "../../bindings/stores";
import { selectedDeviceId } from "../actions";
import { ScreenTab } from "./ScreenTab";
import styles from "./ScreenTabTestHost.module.css";

function Host() {
  const home = useDocumentStore((s) => s.home);
  const deviceId = useEditorStore((s) => selectedDeviceId(s) ?? s.project.devices[0]?.id);
  if (home || !deviceId) return null;
  return (
    <aside className={styles.host} data-testid="screen-tab-host">
      <ScreenTab deviceId={deviceId} />
    </aside>
  );
}

/**
 * Tests and hand checks opened with `?test&screenTab` get the screen tab of the selected (or
 * first) device in a floating panel over the inspector's place.
 */
export function mountScreenTabTestHost(): void {
  const params = new URLSearchParams(window.location.search);
  if (!params.has("test") || !params.has("screenTab")) return;
  const element = document.createElement("div");
  document.body.appendChild(element);
  createRoot(element).render(<Host />);
}
