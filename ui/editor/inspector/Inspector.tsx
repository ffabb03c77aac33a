import * as Tabs from "@radix-ui/react-tabs";
import { useState } from "react";
import { useEditorStore, useShallow } from "../../bindings/stores";
import { useTranslate } from "../language";
import { ScreenTab } from "../screen";
import { DevicePanels } from "./DevicePanels";
import { EasingEditor } from "./EasingEditor";
import { inspectorContent, shownTab, tabsFor, type InspectorTab } from "./inspectorContent";
import { LightPanel } from "./LightPanel";
import { PresetsTab } from "./PresetsTab";
import { ScenePanels } from "./ScenePanels";
import css from "./Inspector.module.css";

const TAB_LABELS: Record<InspectorTab, string> = {
  screen: "Tela",
  style: "Estilo",
  presets: "Predefinições",
};

/**
 * The right panel: the easing editor while a segment is chosen, else tabs for the selection (a
 * device, a light, or the camera and background). The chosen tab lasts while the panel is shown.
 */
export function Inspector() {
  const t = useTranslate();
  const [chosen, setChosen] = useState<InspectorTab>("style");
  // Compared field by field, so edits of values leave the panel alone.
  const current = useEditorStore(
    useShallow((s) => inspectorContent(s.project, s.selectedId, s.easingTarget)),
  );

  if (current.kind === "easing") {
    return (
      <div className={css.inspector} data-testid="inspector">
        <EasingEditor />
      </div>
    );
  }
  const tab = shownTab(chosen, current);
  return (
    <Tabs.Root
      className={css.inspector}
      value={tab}
      onValueChange={(v) => setChosen(v as InspectorTab)}
      data-testid="inspector"
    >
      <div className={css.header}>
        <Tabs.List className={css.tabs} aria-label={t("Inspetor")}>
          {tabsFor(current).map((id) => (
            <Tabs.Trigger key={id} className={css.tab} value={id}>
              {t(TAB_LABELS[id])}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
      </div>
      {current.kind === "device" && (
        <Tabs.Content className={css.body} value="screen">
          <ScreenTab deviceId={current.deviceId} />
          <div className={css.tail} />
        </Tabs.Content>
      )}
      <Tabs.Content className={css.body} value="style">
        {current.kind === "device" && (
          <DevicePanels key={current.deviceId} deviceId={current.deviceId} />
        )}
        {current.kind === "light" && <LightPanel key={current.lightId} lightId={current.lightId} />}
        {current.kind === "scene" && <ScenePanels />}
        <div className={css.tail} />
      </Tabs.Content>
      <Tabs.Content className={css.body} value="presets">
        <PresetsTab />
        <div className={css.tail} />
      </Tabs.Content>
    </Tabs.Root>
  );
}
