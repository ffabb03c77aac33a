import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { type Group, type Material, type Mesh, type Object3D } from "three";
import { factoryWallpaperPath, findDeviceModel } from "../../model/catalog";
import {
  subscribeWallpaperFolder,
  wallpaperUrl,
  wantWallpaper,
} from "../../model/catalog/wallpapers";
import type { Device } from "../../model/project";
import type { DeviceInstance } from "../models/instance";
import { modelFileId } from "../models/modelFiles";
import { register, RenderRegistry } from "../registry";
import { useImageTexture } from "../textures";
import { GenericShape } from "./GenericShape";
import { ModelView, useParsedModel } from "./ModelView";
import { useScreenTexture } from "./screenTextures";
import { deviceLocalBox } from "./deviceBox";

// Tests and the test hook measure devices the way the viewport does.
export { deviceLocalBox };

const DEG = Math.PI / 180;

let folderVersion = 0;
subscribeWallpaperFolder(() => folderVersion++);
const wallpaperFolderVersion = () => folderVersion;

export function finite3(v: readonly number[] | undefined, fallback = 0): [number, number, number] {
  const f = (n: number | undefined) => (n !== undefined && Number.isFinite(n) ? n : fallback);
  return [f(v?.[0]), f(v?.[1]), f(v?.[2])];
}

export function safeScale(scale: number | undefined): number {
  return scale !== undefined && Number.isFinite(scale) && scale > 0 ? scale : 1;
}

/** Places a device group as the device says, ignoring values that cannot be drawn. */
export function poseDeviceGroup(group: Object3D, d: Device): void {
  group.position.set(...finite3(d.position));
  const [rx, ry, rz] = finite3(d.rotation);
  group.rotation.set(rx * DEG, ry * DEG, rz * DEG, "XYZ");
  group.scale.setScalar(safeScale(d.scale));
  group.visible = d.visible !== false;
}

interface BaseOpacity {
  opacity: number;
  transparent: boolean;
}

/** Multiplies every material under `root` by the device opacity, remembering each one's own. */
export function applyOpacity(root: Object3D, value: number): void {
  const o = Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1;
  root.traverse((obj) => {
    const mesh = obj as Mesh;
    if (!mesh.isMesh || obj.userData.helper) return;
    const mats = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
    for (const m of mats as Material[]) {
      let base = m.userData.baseOpacity as BaseOpacity | undefined;
      if (!base) base = m.userData.baseOpacity = { opacity: m.opacity, transparent: m.transparent };
      const transparent = base.transparent || o < 1;
      if (m.transparent !== transparent) m.needsUpdate = true;
      m.transparent = transparent;
      m.opacity = base.opacity * o;
    }
  });
}

export function DeviceView({ device }: { device: Device }) {
  const entry = findDeviceModel(device.modelId);
  const groupRef = useRef<Group>(null);
  const invalidate = useThree((s) => s.invalidate);
  const [instance, setInstance] = useState<DeviceInstance | null>(null);
  const hasFile = entry ? modelFileId(entry) !== undefined : false;
  const gltf = useParsedModel(entry && hasFile ? entry : null);

  // Factory wallpapers appear once the wallpaper folder is known, and are asked for again
  // once the shell has filled it.
  const folder = useSyncExternalStore(subscribeWallpaperFolder, wallpaperFolderVersion);
  const wallpaperFile =
    entry && device.media.type === "none" ? factoryWallpaperPath(entry, device.color) : undefined;
  const wallpaper = wallpaperFile ? wallpaperUrl(wallpaperFile) : undefined;
  useEffect(() => {
    if (wallpaperFile) wantWallpaper(wallpaperFile);
  }, [wallpaperFile]);
  const imageTexture = useImageTexture(
    device.media.type === "image" ? device.media.src : wallpaper,
    wallpaper ? folder : undefined,
  );
  const siteTexture = useScreenTexture(device);
  const screen = device.media.type === "site" ? siteTexture : imageTexture;
  const cover = useImageTexture(
    device.coverMedia?.type === "image" ? device.coverMedia.src : undefined,
  );

  useLayoutEffect(() => {
    if (!groupRef.current) return;
    poseDeviceGroup(groupRef.current, device);
    applyOpacity(groupRef.current, device.opacity ?? 1);
    invalidate();
  });

  useEffect(() => {
    const group = groupRef.current;
    if (!group) return;
    const a = register(RenderRegistry.devices, device.id, group as Object3D);
    const b = register(RenderRegistry.opacities, device.id, (v: number) => applyOpacity(group, v));
    return () => {
      a();
      b();
    };
  }, [device.id]);

  useEffect(() => {
    if (!screen) return;
    return register(RenderRegistry.screens, device.id, { texture: screen });
  }, [device.id, screen]);

  // The drawn extent is measured again whenever the drawn model or orientation changes; the
  // viewport's picking and gizmo read it from the registry.
  const measured = useRef<unknown>(null);
  const shapeKey = `${device.modelId}|${device.orientation}|${gltf ? "m" : "g"}|${instance ? "i" : ""}`;
  useFrame(() => {
    if (measured.current === shapeKey || !groupRef.current) return;
    const b = deviceLocalBox(groupRef.current);
    if (!b) {
      invalidate();
      return;
    }
    measured.current = shapeKey;
    RenderRegistry.bounds.set(device.id, b);
    invalidate();
  });
  useEffect(
    () => () => {
      RenderRegistry.bounds.delete(device.id);
    },
    [device.id],
  );

  if (!entry) return null;
  const castShadow = device.shadow !== "none";
  const landscape = device.orientation === "landscape";
  return (
    <group ref={groupRef} userData={{ deviceGroup: device.id }}>
      <group rotation-z={landscape ? Math.PI / 2 : 0}>
        {hasFile ? (
          gltf && (
            <ModelView
              entry={entry}
              gltf={gltf}
              deviceId={device.id}
              castShadow={castShadow}
              screen={screen}
              cover={cover}
              color={device.color}
              clay={device.clay}
              clayColor={device.clayColor}
              glass={device.glassReflections}
              lid={device.lidOpen ?? 1}
              onInstance={setInstance}
            />
          )
        ) : (
          <GenericShape
            entry={entry}
            color={device.color}
            clay={device.clay}
            clayColor={device.clayColor}
            castShadow={castShadow}
            glass={device.glassReflections}
            screen={screen}
          />
        )}
      </group>
    </group>
  );
}
