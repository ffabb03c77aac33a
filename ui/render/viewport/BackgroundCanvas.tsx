import { useEffect, useRef } from "react";
import type { Background } from "../../model/project";
import { paintBackground, preloadBackgroundImage } from "../background";
import { livePixelRatio } from "../quality";

/**
 * The project background behind the 3D canvas, at the 3D canvas's pixel ratio. A
 * repaint overtaken by a newer one is abandoned before it draws.
 */
export function BackgroundCanvas({
  background,
  width,
  height,
  reference,
}: {
  background: Background;
  width: number;
  height: number;
  reference: number;
}) {
  const ref = useRef<HTMLCanvasElement>(null);
  const key =
    background.type === "image"
      ? `image|${background.src}|${background.blur}`
      : JSON.stringify(background);
  const latest = useRef(background);
  useEffect(() => {
    latest.current = background;
  });
  useEffect(() => {
    let live = true;
    const bg = latest.current;
    preloadBackgroundImage(bg).then(() => {
      const canvas = ref.current;
      if (!live || !canvas) return;
      const ratio = livePixelRatio();
      const w = Math.max(1, Math.round(width * ratio));
      const h = Math.max(1, Math.round(height * ratio));
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
      const ctx = canvas.getContext("2d");
      if (!ctx) return;
      try {
        paintBackground(ctx, bg, w, h, reference);
      } catch (e) {
        console.warn("[fundo]", e);
      }
    });
    return () => {
      live = false;
    };
  }, [key, width, height, reference]);
  return (
    <canvas ref={ref} style={{ position: "absolute", inset: 0, width: "100%", height: "100%" }} />
  );
}
