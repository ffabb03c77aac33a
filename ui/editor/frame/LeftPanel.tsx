import * as Tabs from "@radix-ui/react-tabs";
import { House } from "lucide-react";
import { useState, type ReactNode } from "react";
import { documentStore } from "../../model/files/document";
import { useTranslate } from "../language";
import css from "./frame.module.css";

export type LeftTab = "file" | "devices";

/**
 * The left panel: a way home, then the file panel or the device catalogue. The tab starts at
 * "file" whenever the editor is shown, since the panel is mounted anew each time.
 */
export function LeftPanel({
  style,
  filePanel,
  catalogue,
}: {
  style: React.CSSProperties;
  filePanel?: ReactNode;
  catalogue?: ReactNode;
}) {
  const t = useTranslate();
  const [tab, setTab] = useState<LeftTab>("file");
  return (
    <Tabs.Root
      className={css.panel}
      style={style}
      value={tab}
      onValueChange={(v) => setTab(v as LeftTab)}
      data-testid="left-panel"
    >
      <div className={css.leftHeader}>
        <button
          type="button"
          className={css.iconButton}
          title={t("Tela inicial")}
          aria-label={t("Tela inicial")}
          onClick={() => documentStore.getState().goHome()}
        >
          <House size={16} />
        </button>
        <Tabs.List className={css.tabs} aria-label={t("Painel")}>
          <Tabs.Trigger className={css.tab} value="file">
            {t("Arquivo")}
          </Tabs.Trigger>
          <Tabs.Trigger className={css.tab} value="devices">
            {t("Aparelhos")}
          </Tabs.Trigger>
        </Tabs.List>
      </div>
      <Tabs.Content className={css.panelBody} value="file">
        {filePanel}
      </Tabs.Content>
      <Tabs.Content className={css.panelBody} value="devices">
        {catalogue}
      </Tabs.Content>
    </Tabs.Root>
  );
}
