import { useFrame, useThree, type ThreeEvent } from "@react-three/fiber";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { BoxGeometry, Matrix4, type Mesh, Vector3 } from "three";
import { useEditorStore } from "../../bindings/stores";
import type { Device } from "../../model/project";
import { editorStore } from "../../model/editorStore";
import { RenderRegistry } from "../registry";
import { finite3 } from "../scene/DeviceView";
import { hoverOutline } from "./hoverOutline";
import { panMode, startPlaneDrag } from "./interaction";
import { markDeviceMenu, stageHandlers } from "./stageHooks";

const unitBox = new BoxGeometry(1, 1, 1);
const NOTHING = new Matrix4().makeScale(0, 0, 0);

/**
 * An invisible box over one device's drawn extent, which takes the device's presses (select and
 * drag it in the camera's plane), hover (the outline) and right-clicks. It follows the device's
 * group each frame; until the device is measured it is empty and catches nothing.
 */
function DevicePick({ device }: { device: Device }) {
  const ref = useRef<Mesh>(null);
  const invalidate = useThree((s) => s.invalidate);
  const selected = useEditorStore((s) => s.selectedId === device.id);
  const [hovered, setHovered] = useState(false);
  const extent = useMemo(() => ({ size: new Vector3(), centre: new Vector3() }), []);

  useLayoutEffect(() => {
    ref.current?.matrix.copy(NOTHING);
    ref.current?.matrixWorld.copy(NOTHING);
  }, []);

  useFrame(({ camera, size }) => {
    const mesh = ref.current;
    if (!mesh) return hoverOutline.hide(device.id);
    const group = RenderRegistry.devices.get(device.id);
    const box = RenderRegistry.bounds.get(device.id);
    if (!group || !box) {
      mesh.matrix.copy(NOTHING);
      mesh.matrixWorld.copy(NOTHING);
      return hoverOutline.hide(device.id);
    }
    group.updateWorldMatrix(true, false);
    box.getSize(extent.size);
    box.getCenter(extent.centre);
    mesh.matrix
      .makeScale(
        Math.max(extent.size.x, 1e-6),
        Math.max(extent.size.y, 1e-6),
        Math.max(extent.size.z, 1e-6),
      )
      .setPosition(extent.centre)
      .premultiply(group.matrixWorld);
    mesh.matrixWorld.copy(mesh.matrix);

    // Hover outline: the box corners projected, grown by 3 px.
    const show =
      hovered && !selected && !editorStore.getState().gizmoDragging && !RenderRegistry.exporting;
    if (!show) return hoverOutline.hide(device.id);
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const x of [box.min.x, box.max.x])
      for (const y of [box.min.y, box.max.y])
        for (const z of [box.min.z, box.max.z]) {
          const c = new Vector3(x, y, z).applyMatrix4(group.matrixWorld);
          if (c.clone().applyMatrix4(camera.matrixWorldInverse).z > -0.0001)
            return hoverOutline.hide(device.id);
          c.project(camera);
          const sx = ((c.x + 1) / 2) * size.width;
          const sy = ((1 - c.y) / 2) * size.height;
          x0 = Math.min(x0, sx);
          y0 = Math.min(y0, sy);
          x1 = Math.max(x1, sx);
          y1 = Math.max(y1, sy);
        }
    hoverOutline.show(device.id, x0 - 3, y0 - 3, x1 - x0 + 6, y1 - y0 + 6);
  });
  useEffect(() => () => hoverOutline.hide(device.id), [device.id]);

  const onPointerDown = (e: ThreeEvent<PointerEvent>) => {
    if (e.button !== 0 || panMode()) return;
    // A gizmo handle over the device takes the press.
    if (e.intersections.some((i) => i.object.userData.helper && !i.object.userData.deviceId))
      return;
    e.stopPropagation();
    editorStore.getState().select(device.id);
    startPlaneDrag(
      device.id,
      finite3(device.position),
      e.nativeEvent.clientX,
      e.nativeEvent.clientY,
    );
  };
  const onPointerMove = (e: ThreeEvent<PointerEvent>) => {
    const first = e.intersections.find((i) => i.object.userData.deviceId);
    const mine = first?.object.userData.deviceId === device.id;
    if (mine !== hovered) {
      setHovered(mine);
      invalidate();
    }
  };
  const onPointerOut = () => {
    setHovered(false);
    invalidate();
  };
  const onContextMenu = (e: ThreeEvent<MouseEvent>) => {
    e.stopPropagation();
    e.nativeEvent.preventDefault();
    editorStore.getState().select(device.id);
    markDeviceMenu(e.nativeEvent);
    stageHandlers.contextMenu?.(e.nativeEvent.clientX, e.nativeEvent.clientY, device.id);
  };

  // A locked device has no pick box: presses reach what lies behind it.
  if (device.locked) return null;
  return (
    <mesh
      ref={ref}
      geometry={unitBox}
      matrixAutoUpdate={false}
      matrixWorldAutoUpdate={false}
      visible={false}
      userData={{ helper: true, deviceId: device.id }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerOut={onPointerOut}
      onContextMenu={onContextMenu}
    />
  );
}

/** The pick boxes of every device in the scene at the playhead. */
export function DevicePicking({ devices }: { devices: readonly Device[] }) {
  return (
    <>
      {devices.map((d) => (
        <DevicePick key={d.id} device={d} />
      ))}
    </>
  );
}
