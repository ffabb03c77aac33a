import { Hand, MousePointer2, ZoomIn } from "lucide-react";
import { useEditorStore } from "../bindings/stores";
import type { ReactNode } from "react";
import { editorStore } from "../model/editorStore";
import { useTranslate } from "./language";
import { indicator, useInteraction } from "../render/viewport/interaction";

function ToolButton({
  title,
  lit,
  onClick,
  children,
}: {
  title: string;
  lit: boolean;
  onClick?: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-pressed={lit}
      onClick={onClick}
      style={{
        border: 0,
        borderRadius: 8,
        padding: "6px 10px",
        background: lit ? "#3a3a40" : "transparent",
        color: lit ? "#fff" : "#a0a0a8",
        cursor: onClick ? "pointer" : "default",
        display: "flex",
        alignItems: "center",
        gap: 6,
        font: "13px system-ui, sans-serif",
      }}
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
  const ind = useInteraction((s) => indicator(s));
  return (
    <div
      data-testid="bottom-bar"
      style={{
        position: "absolute",
        bottom,
        left: `calc(50% + ${(240 - 268) / 2}px)`,
        transform: "translateX(-50%)",
        display: "flex",
        gap: 4,
        padding: 4,
        borderRadius: 12,
        background: "#1e1e22",
        boxShadow: "0 4px 16px rgba(0,0,0,0.35)",
      }}
    >
      <ToolButton
        title={t("Selecionar e mover (W)")}
        lit={gizmoMode === "move" && ind === null}
        onClick={() => {
          useInteraction.setState({ tool: "select" });
          editorStore.getState().setGizmoMode("move");
        }}
      >
        <MousePointer2 size={16} />
      </ToolButton>
      <ToolButton
        title={t("Deslizar (espaço ou botão do meio)")}
        lit={ind === "pan"}
        onClick={() => useInteraction.setState({ tool: "pan" })}
      >
        <Hand size={16} />
      </ToolButton>
      <ToolButton title={t("Zoom (⌘ + rolar)")} lit={ind === "zoom"}>
        <ZoomIn size={16} />
      </ToolButton>
      <div style={{ width: 1, background: "#3a3a40", margin: "4px 4px" }} />
      <ToolButton
        title={t("Animação, com linha do tempo")}
        lit={mode === "movie"}
        onClick={() => editorStore.getState().setMode("movie")}
      >
        {t("Vídeo")}
      </ToolButton>
      <ToolButton
        title={t("Quadro único, sem linha do tempo")}
        lit={mode === "image"}
        onClick={() => editorStore.getState().setMode("image")}
      >
        {t("Imagem")}
      </ToolButton>
    </div>
  );
}
