import { LoaderCircle, TriangleAlert } from "lucide-react";
import { useEditorStore, useLanguageStore } from "../../bindings/stores";
import { translate, translateMessage } from "../../model/i18n";
import { refetchWallpapers } from "../../model/catalog/wallpapers";
import { retryFailedModels } from "../models/modelFiles";
import css from "./viewport.module.css";
import { useInteraction } from "./interaction";
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";

/** The rotation read-out of a gizmo rotation drag: whole degrees, signed, at a screen point. */
export const useRotationReadout = bindStore(
  createStore<{
    value: number | null;
    x: number;
    y: number;
    color: string;
  }>(() => ({
    value: null,
    x: 0,
    y: 0,
    color: "#F4635A",
  })),
);

export function CentreGuides({ width, height }: { width: number; height: number }) {
  const dragging = useEditorStore((s) => s.gizmoDragging && s.selectedId !== null);
  const aligned = useInteraction((s) => s.aligned);
  if (!dragging) return null;
  const line = (on: boolean) => (on ? "#4C9AFF" : "rgba(255,255,255,0.14)");
  return (
    <>
      <div
        style={{
          position: "absolute",
          left: width / 2,
          top: 0,
          width: 1,
          height,
          background: line(aligned.x),
          pointerEvents: "none",
        }}
      />
      <div
        style={{
          position: "absolute",
          top: height / 2,
          left: 0,
          height: 1,
          width,
          background: line(aligned.y),
          pointerEvents: "none",
        }}
      />
    </>
  );
}

export function RotationReadout() {
  const r = useRotationReadout();
  if (r.value === null) return null;
  const v = Math.round(r.value);
  return (
    <div
      data-testid="rotation-readout"
      style={{
        position: "absolute",
        left: r.x,
        top: r.y,
        transform: "translate(-50%, 0)",
        pointerEvents: "none",
        font: "12px system-ui, sans-serif",
        color: "#fff",
        background: "rgba(20,20,24,0.8)",
        borderRadius: "var(--radius-sm)",
        padding: "2px 6px",
        display: "flex",
        gap: 6,
        alignItems: "center",
      }}
    >
      <span
        style={{ width: 6, height: 6, borderRadius: "var(--radius-round)", background: r.color }}
      />
      {`${v > 0 ? "+" : v < 0 ? "−" : ""}${Math.abs(v)}°`}
    </div>
  );
}

/** Shown over the stage until the first device is drawn. */
export function ViewportLoading() {
  // Read so that a change of language redraws the text.
  useLanguageStore((s) => s.idioma);
  const text = translate("Carregando o modelo 3D…");
  return (
    <div className={css.loading} role="status" data-testid="viewport-loading">
      <LoaderCircle className={css.spinner} size={22} aria-hidden />
      <span>{text}</span>
    </div>
  );
}

/** Models and factory wallpapers come from the same service: ask it for both again. */
function retry() {
  retryFailedModels();
  refetchWallpapers();
}

/** Shown over the stage instead of the loading notice when a shown device's model failed. */
export function ViewportModelFailure({ device, why }: { device: string; why: string }) {
  useLanguageStore((s) => s.idioma);
  return (
    <div
      className={`${css.loading} ${css.failure}`}
      role="alert"
      data-testid="viewport-model-failure"
    >
      <TriangleAlert className={css.failureIcon} size={22} aria-hidden />
      <span>{translate("Não foi possível carregar o modelo 3D de {nome}.", { nome: device })}</span>
      <span className={css.failureWhy}>{translateMessage(why)}</span>
      <button type="button" className={css.retry} onClick={retry}>
        {translate("Tentar de novo")}
      </button>
    </div>
  );
}
