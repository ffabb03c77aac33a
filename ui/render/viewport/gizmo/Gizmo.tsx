import { useFrame, useThree, type ThreeEvent } from "@react-three/fiber";
import { useEditorStore } from "../../../bindings/stores";
import { useEffect, useState } from "react";
import { editorStore } from "../../../model/editorStore";
import { RenderRegistry } from "../../registry";
import { panMode } from "../interaction";
import { createGizmoSession } from "./handlers";
import { buildParts, HOVER, type Handle } from "./parts";
import { poseGizmo } from "./pose";

/** The move, rotate and scale manipulator of the selected device. */
export function Gizmo() {
  const selectedId = useEditorStore((s) => s.selectedId);
  const project = useEditorStore((s) => s.project);
  const device = selectedId ? project.devices.find((d) => d.id === selectedId) : undefined;
  const invalidate = useThree((s) => s.invalidate);
  const [gizmo] = useState(() => createGizmoSession(buildParts(), invalidate));
  const { parts } = gizmo;
  const [hover, setHover] = useState<string | null>(null);

  useEffect(() => () => parts.disposables.forEach((d) => d.dispose()), [parts]);
  // The frame a click-select asks for can run before this component has the new selection;
  // without one more frame the gizmo would wait for the next pointer move to appear.
  useEffect(() => invalidate(), [selectedId, device, invalidate]);
  useEffect(
    () => () => {
      if (gizmo.active) editorStore.getState().setGizmoDragging(false);
    },
    [gizmo, selectedId],
  );

  useEffect(() => {
    for (const [key, mats] of parts.visibleMaterials)
      for (const m of mats) m.color.set(key === hover ? HOVER : (m.userData.base as string));
    invalidate();
  }, [hover, parts, invalidate]);

  useFrame(({ camera, size }) => {
    const group = selectedId ? RenderRegistry.devices.get(selectedId) : undefined;
    const dragging = editorStore.getState().gizmoDragging;
    // Hidden while the device itself (not a handle) is dragged.
    const show =
      !!group &&
      !!device &&
      device.visible !== false &&
      !device.locked &&
      !(dragging && !gizmo.active);
    poseGizmo(
      parts,
      {
        group: show ? group! : null,
        box: selectedId ? (RenderRegistry.bounds.get(selectedId) ?? null) : null,
        camera,
        size,
        rotating: gizmo.active?.kind === "rotate",
        hover,
      },
      gizmo.memory,
    );
  });

  if (!device || !selectedId) return null;

  const press = (e: ThreeEvent<PointerEvent>) => {
    const key = (e.object.userData.handle as string | undefined) ?? null;
    if (!key || e.button !== 0 || panMode()) return;
    // Hit shapes are invisible by design, so hiding the gizmo does not stop them being hit.
    if (!parts.box.visible) return;
    e.stopPropagation();
    gizmo.press(
      selectedId,
      JSON.parse(key) as Handle,
      e.nativeEvent.clientX,
      e.nativeEvent.clientY,
    );
  };

  const over = (e: ThreeEvent<PointerEvent>) => {
    const key = (e.object.userData.handle as string | undefined) ?? null;
    if (key) {
      e.stopPropagation();
      if (key !== hover) setHover(key);
    }
  };
  const out = () => setHover(null);

  return (
    <>
      <primitive
        object={parts.root}
        onPointerDown={press}
        onPointerMove={over}
        onPointerOut={out}
      />
      <primitive object={parts.box} onPointerDown={press} onPointerMove={over} onPointerOut={out} />
      <primitive object={parts.dial} />
    </>
  );
}
