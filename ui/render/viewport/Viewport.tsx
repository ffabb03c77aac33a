import { Canvas } from "@react-three/fiber";
import { useEditorStore, useInterfaceStore } from "../../bindings/stores";
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type ReactNode,
} from "react";
import useMeasure from "react-use-measure";
import { dollyCamera, dollyTowards, orbitAround, panCamera } from "../../model/orbit";
import { editorStore } from "../../model/editorStore";
import { beginGesture, createBurst, type Burst } from "../../model/edits";
import { startDrag } from "../../input/drag";
import { backgroundIsDrawn } from "../background";
import { RenderRegistry } from "../registry";
import { findDeviceModel } from "../../model/catalog";
import { modelFileId, useModelStatus } from "../models/modelFiles";
import { SceneRoot, useSceneAtPlayhead } from "../scene/SceneRoot";
import { DevicePicking } from "./DevicePicking";
import { EditingLayer } from "./EditingLayer";
import { Gizmo } from "./gizmo/Gizmo";
import { BackgroundCanvas } from "./BackgroundCanvas";
import { LiveFrames, useDeviceShown } from "./LiveFrames";
import { ViewportLoading, ViewportModelFailure } from "./overlays";
import { hoverOutline } from "./hoverOutline";
import { cameraPivot, liveView, panMode, sceneNow, useInteraction } from "./interaction";
import { wheelIntent } from "./wheelIntent";
import { fitAspect, type FittedBox } from "../../model/layout/fitAspect";
import { CLICK_TOLERANCE_PX } from "./snapping";
import { CentreGuides, RotationReadout } from "./overlays";
import { DropRing, useStageDrop } from "./dropTarget";
import { sceneCanvasProps, setUpSceneRenderer } from "./sceneCanvas";
import { isDeviceMenu, stageHandlers } from "./stageHooks";

const ORBIT_DEG_PER_PX = 0.4;
const WHEEL_GROUP_MS = 400;
/** Pixels per line and per page of wheels that report those units. */
const WHEEL_LINE_PX = 40;
const WHEEL_PAGE_PX = 800;

// Drawn with the theme's colours when the page has them (the editor), neutral greys otherwise.
const checkerboard: CSSProperties = {
  backgroundColor: "var(--check-dark, #2a2a2e)",
  backgroundImage: [45, -45]
    .flatMap((deg) => [
      `linear-gradient(${deg}deg, var(--check-light, #38383d) 25%, transparent 25%)`,
    ])
    .concat(
      [45, -45].map(
        (deg) => `linear-gradient(${deg}deg, transparent 75%, var(--check-light, #38383d) 75%)`,
      ),
    )
    .join(", "),
  backgroundSize: "20px 20px",
  backgroundPosition: "0 0, 0 10px, 10px -10px, -10px 0",
};

function isTextTarget(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  if (!el || !el.tagName) return false;
  return el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.isContentEditable;
}

/** Space held turns presses into camera pans, as long as no text field has the focus. */
function useSpaceKey() {
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      if (e.code !== "Space" || isTextTarget(e.target)) return;
      e.preventDefault();
      if (!useInteraction.getState().spaceHeld) useInteraction.setState({ spaceHeld: true });
    };
    const up = (e: KeyboardEvent) => {
      if (e.code === "Space") useInteraction.setState({ spaceHeld: false });
    };
    const blur = () => useInteraction.setState({ spaceHeld: false });
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
      window.removeEventListener("blur", blur);
    };
  }, []);
}

/** Orbit with the primary button, pan with the middle button or in pan mode; one history step per drag. */
function startCameraDrag(
  e: React.PointerEvent,
  stageHeight: number,
  setGrabbing: (b: boolean) => void,
) {
  const pan = panMode() || e.button === 1;
  if (!pan && e.button !== 0) return;
  if (editorStore.getState().gizmoDragging) return;
  const pivot = cameraPivot();
  const height = Math.max(1, stageHeight);
  const gesture = beginGesture(editorStore, pan ? "mover câmera" : "girar câmera");
  if (pan) setGrabbing(true);
  const session = startDrag(
    { x: e.clientX, y: e.clientY },
    {
      threshold: CLICK_TOLERANCE_PX,
      onStart: () => {
        if (!pan) editorStore.getState().select(null);
      },
      onMove: ({ dx: tx, dy: ty, stepX, stepY, event }) => {
        if (editorStore.getState().gizmoDragging) return session.cancel();
        const [dx, dy] = event.shiftKey
          ? Math.abs(tx) >= Math.abs(ty)
            ? [stepX, 0]
            : [0, stepY]
          : [stepX, stepY];
        const cam = sceneNow().camera;
        gesture.apply((store) =>
          store.updateCamera(
            pan
              ? panCamera(cam.position, cam.rotation, cam.fov, height, dx, dy, pivot)
              : orbitAround(
                  cam.position,
                  cam.rotation,
                  -dx * ORBIT_DEG_PER_PX,
                  dy * ORBIT_DEG_PER_PX,
                  pivot,
                ),
          ),
        );
        RenderRegistry.state?.invalidate();
      },
      onEnd: () => {
        gesture.end();
        setGrabbing(false);
      },
      onClick: () => setGrabbing(false),
    },
  );
}

/** Wheel input, grouped into one undo step per gesture and applied once per display frame. */
function useWheel(stage: HTMLElement | null, stageHeight: number) {
  const heightRef = useRef(stageHeight);
  useEffect(() => {
    heightRef.current = stageHeight;
  });
  useEffect(() => {
    if (!stage) return;
    // `at`: the time of the latest wheel event taken in, for the undo step's pause.
    let acc = { x: 0, y: 0, px: 0, py: 0, zoom: false, at: 0 };
    let frame = 0;
    let zoomTimer: ReturnType<typeof setTimeout> | undefined;
    let burst: Burst | null = null;
    let burstZoom = false;
    const apply = () => {
      frame = 0;
      if (!burst) return;
      const cam = sceneNow().camera;
      const pivot = cameraPivot();
      if (acc.zoom) {
        useInteraction.setState({ zooming: true });
        clearTimeout(zoomTimer);
        zoomTimer = setTimeout(() => useInteraction.setState({ zooming: false }), WHEEL_GROUP_MS);
        const amount = Math.min(0.15, Math.max(-0.15, -acc.y * 0.0022));
        // Towards the pointer: what is under it stays under it.
        const view = liveView();
        const rect = view?.rect;
        const towards =
          rect && rect.width > 0 && rect.height > 0
            ? ([
                ((acc.px - rect.left) / rect.width) * 2 - 1,
                1 - ((acc.py - rect.top) / rect.height) * 2,
              ] as const)
            : null;
        burst.apply(
          (store) =>
            store.updateCamera(
              towards
                ? dollyTowards(
                    cam.position,
                    cam.rotation,
                    cam.fov,
                    rect!.width / rect!.height,
                    towards,
                    amount,
                    pivot,
                  )
                : dollyCamera(cam.position, cam.rotation, amount, pivot),
            ),
          acc.at,
        );
      } else {
        const { x, y } = acc;
        burst.apply(
          (store) =>
            store.updateCamera(
              panCamera(cam.position, cam.rotation, cam.fov, heightRef.current, -x, -y, pivot),
            ),
          acc.at,
        );
      }
      acc = { ...acc, x: 0, y: 0 };
      RenderRegistry.state?.invalidate();
    };
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      // A mouse wheel zooms, a touchpad pans, Ctrl or a pinch zooms.
      const zoom = wheelIntent(e) === "zoom";
      // One undo step per wheel gesture: a pause or a switch between zoom and pan starts anew.
      if (!burst || zoom !== burstZoom) {
        burst?.flush();
        burst = createBurst(editorStore, zoom ? "zoom da câmera" : "mover câmera", WHEEL_GROUP_MS);
        burstZoom = zoom;
      }
      burst.touch(e.timeStamp);
      if (zoom !== acc.zoom) acc = { ...acc, x: 0, y: 0, zoom };
      acc.at = e.timeStamp;
      const unit = e.deltaMode === 1 ? WHEEL_LINE_PX : e.deltaMode === 2 ? WHEEL_PAGE_PX : 1;
      acc.x += e.deltaX * unit;
      acc.y += e.deltaY * unit;
      acc.px = e.clientX;
      acc.py = e.clientY;
      if (!frame) frame = requestAnimationFrame(apply);
    };
    stage.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      stage.removeEventListener("wheel", onWheel);
      if (frame) cancelAnimationFrame(frame);
      clearTimeout(zoomTimer);
      burst?.flush();
    };
  }, [stage]);
}

export interface ViewportInsets {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** The row above the frame that holds its buttons. */
export const ABOVE_FRAME_ROW = 40;
/**
 * The least width of that row: room for both pickers and the export button at full size. A
 * narrow (tall) frame gets a row wider than itself, centred on it, rather than pills cut short.
 */
export const ABOVE_FRAME_MIN_WIDTH = 560;

/**
 * The stage: the frame at the project's aspect inside the window less `insets` (the room the
 * panels take) and the button row above it, whose contents come in `aboveFrame`.
 */
export function Viewport({
  insets = { left: 24, right: 24, top: 0, bottom: 0 },
  aboveFrame,
}: {
  insets?: ViewportInsets;
  aboveFrame?: { left?: ReactNode; right?: ReactNode };
}) {
  const [areaRef, area] = useMeasure();
  const outputWidth = useEditorStore((s) => s.project.outputWidth);
  const outputHeight = useEditorStore((s) => s.project.outputHeight);
  const scene = useSceneAtPlayhead();
  // An area without size (mid-layout) keeps the last frame instead of collapsing it.
  const [kept, setKept] = useState<FittedBox>({ width: 0, height: 0 });
  // In whole pixels: the canvas's drawing buffer then has exactly the camera's aspect.
  const fit = fitAspect(area.width, area.height, outputWidth / outputHeight);
  const fitted = fit && { width: Math.floor(fit.width), height: Math.floor(fit.height) };
  if (fitted && (fitted.width !== kept.width || fitted.height !== kept.height)) setKept(fitted);
  const frame = fitted ?? kept;
  const aboveWidth = Math.max(frame.width, Math.min(area.width, ABOVE_FRAME_MIN_WIDTH));
  const [stage, setStage] = useState<HTMLDivElement | null>(null);
  const [grabbing, setGrabbing] = useState(false);
  const tool = useInterfaceStore((s) => s.tool);
  const pan = useInteraction((s) => panMode(s, tool));
  useSpaceKey();
  useWheel(stage, frame.height);
  const drawn = backgroundIsDrawn(scene.background);
  const loading = !useDeviceShown((s) => s.shown) && scene.devices.some((d) => d.visible !== false);
  const failedModels = useModelStatus((s) => s.failed);
  const modelFailure = scene.devices.flatMap((d) => {
    const id = d.visible !== false ? modelFileId(findDeviceModel(d.modelId)) : undefined;
    const why = id ? failedModels.get(id) : undefined;
    return why ? [{ device: d.name, why }] : [];
  })[0];

  const outlineRef = useCallback((el: HTMLDivElement | null) => hoverOutline.attach(el), []);
  const drop = useStageDrop(stage);

  return (
    <div
      ref={areaRef}
      {...drop}
      style={{
        position: "absolute",
        inset: `${insets.top + ABOVE_FRAME_ROW}px ${insets.right}px ${insets.bottom}px ${insets.left}px`,
      }}
    >
      {aboveFrame && frame.width > 0 && (
        <div
          data-testid="above-frame"
          style={{
            position: "absolute",
            left: (area.width - aboveWidth) / 2,
            top: (area.height - frame.height) / 2 - ABOVE_FRAME_ROW,
            width: aboveWidth,
            height: ABOVE_FRAME_ROW,
            display: "flex",
            alignItems: "center",
            justifyContent: "space-between",
            gap: 8,
          }}
        >
          <div style={{ display: "flex", gap: 8, minWidth: 0 }}>{aboveFrame.left}</div>
          <div style={{ display: "flex", gap: 8 }}>{aboveFrame.right}</div>
        </div>
      )}
      <div
        ref={setStage}
        data-testid="stage"
        onPointerDown={(e) => startCameraDrag(e, frame.height, setGrabbing)}
        onContextMenu={(e) => {
          e.preventDefault();
          if (!isDeviceMenu(e.nativeEvent)) stageHandlers.contextMenu?.(e.clientX, e.clientY, null);
        }}
        style={{
          position: "absolute",
          left: (area.width - frame.width) / 2,
          top: (area.height - frame.height) / 2,
          width: frame.width,
          height: frame.height,
          borderRadius: "var(--radius-md)",
          overflow: "hidden",
          cursor: grabbing ? "grabbing" : pan ? "grab" : "default",
          ...(drawn ? {} : checkerboard),
        }}
      >
        {drawn && frame.width > 0 && (
          <BackgroundCanvas
            background={scene.background}
            width={frame.width}
            height={frame.height}
            reference={outputWidth}
          />
        )}
        <DropRing />
        <CentreGuides width={frame.width} height={frame.height} />
        <RotationReadout />
        {frame.width > 0 && (
          <Canvas
            data-testid="viewport-canvas"
            frameloop="demand"
            {...sceneCanvasProps()}
            onCreated={({ gl }) => setUpSceneRenderer(gl)}
            onPointerMissed={(e) => {
              if (e.button === 0 && !panMode()) editorStore.getState().select(null);
            }}
            style={{ position: "absolute", inset: 0 }}
          >
            <SceneRoot />
            <LiveFrames />
            <EditingLayer>
              <DevicePicking devices={scene.devices} />
              <Gizmo />
            </EditingLayer>
          </Canvas>
        )}
        {modelFailure ? (
          <ViewportModelFailure device={modelFailure.device} why={modelFailure.why} />
        ) : (
          loading && <ViewportLoading />
        )}
        <div
          ref={outlineRef}
          style={{
            position: "absolute",
            left: 0,
            top: 0,
            pointerEvents: "none",
            border: "1px solid var(--accent, #0a84ff)",
            borderRadius: "var(--radius-hairline)",
            opacity: 0,
            transition: "opacity 100ms",
          }}
        />
      </div>
    </div>
  );
}
