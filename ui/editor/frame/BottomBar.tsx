import { Hand, MousePointer2, ZoomIn } from "lucide-react";
import type { ReactNode } from "react";
import { useEditorStore, useInterfaceStore } from "../../bindings/stores";
import { indicator, useInteraction } from "../../render/viewport/interaction";
import { useAction } from "../actions";
import type { ActionId } from "../actions";
import { useTranslate } from "../language";
import { LEFT_PANEL_WIDTH, RIGHT_PANEL_WIDTH } from "../theme";
import css from "./frame.module.css";

function ToolButton({ id, lit, children }: { id: ActionId; lit: boolean; children: ReactNode }) {
  const t = useTranslate();
  const { action, run } = useAction(id);
  return (
    <button
      type="button"
      className={css.tool}
      title={t(action.label)}
      aria-label={t(action.label)}
      aria-pressed={lit}
      onClick={run}
    >
      {children}
    </button>
  );
}

/** Tools and the movie/image switch, centred under the stage. */
export function BottomBar({ bottom }: { bottom: number }) {
  const t = useTranslate();
  const gizmoMode = useEditorStore((s) => s.gizmoMode);
  const mode = useEditorStore((s) => s.project.mode);
  const tool = useInterfaceStore((s) => s.tool);
  const ind = useInteraction((s) => indicator(s, tool));
  return (
    <div
      data-testid="bottom-bar"
      className={css.bottomBar}
      style={{ bottom, left: `calc(50% + ${(LEFT_PANEL_WIDTH - RIGHT_PANEL_WIDTH) / 2}px)` }}
    >
      <ToolButton id="selectTool" lit={gizmoMode === "move" && ind === null}>
        <MousePointer2 size={16} />
      </ToolButton>
      <ToolButton id="panTool" lit={ind === "pan"}>
        <Hand size={16} />
      </ToolButton>
      <button
        type="button"
        className={css.tool}
        data-passive
        title={t("Zoom (⌘ + rolar)")}
        aria-label={t("Zoom (⌘ + rolar)")}
        aria-pressed={ind === "zoom"}
      >
        <ZoomIn size={16} />
      </button>
      <div className={css.divider} />
      <ModeButton id="movieMode" lit={mode === "movie"} title="Animação, com linha do tempo" />
      <ModeButton id="imageMode" lit={mode === "image"} title="Quadro único, sem linha do tempo" />
    </div>
  );
}

function ModeButton({ id, lit, title }: { id: ActionId; lit: boolean; title: string }) {
  const t = useTranslate();
  const { action, run } = useAction(id);
  return (
    <button type="button" className={css.tool} title={t(title)} aria-pressed={lit} onClick={run}>
      {t(action.label)}
    </button>
  );
}
