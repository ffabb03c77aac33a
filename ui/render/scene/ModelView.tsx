import { useThree } from "@react-three/fiber";
import { memo, useEffect, useLayoutEffect, useMemo, useState } from "react";
import type { Texture } from "three";
import type { DeviceModel } from "../../model/catalog";
import { DeviceInstance } from "../models/instance";
import {
  loadModel,
  readModelNow,
  useModelStatus,
  type ParsedModel,
  type ReadNow,
} from "../models/modelFiles";
import { register, RenderRegistry } from "../registry";

/** The parsed model of an entry once loaded; null while loading or after a failure. */
export function useParsedModel(entry: DeviceModel | null): ParsedModel | null {
  const [, setTick] = useState(0);
  // A retry clears the failures: read the model again then.
  useModelStatus((s) => s.failed.size);
  const now: ReadNow = entry
    ? readModelNow(entry)
    : { state: "error", error: new Error("sem modelo") };
  useEffect(() => {
    if (!entry || now.state !== "pending") return;
    let live = true;
    // Draw again once the load settles, whichever way it ends.
    loadModel(entry).then(
      () => live && setTick((t) => t + 1),
      (e: unknown) => {
        if (live) {
          console.warn(`[pravelin] modelo ${entry.id} não carregou:`, e);
          setTick((t) => t + 1);
        }
      },
    );
    return () => {
      live = false;
    };
  }, [entry, now.state]);
  return now.state === "ready" ? now.gltf : null;
}

export interface ModelViewProps {
  entry: DeviceModel;
  gltf: ParsedModel;
  deviceId?: string;
  castShadow: boolean;
  screen: Texture | null;
  cover: Texture | null;
  color: string;
  clay: boolean;
  clayColor: string;
  glass: boolean;
  lid: number;
  onInstance?: (instance: DeviceInstance | null) => void;
}

/** A device's model: its props change with its look, never with its pose, so playback skips it. */
export const ModelView = memo(function ModelView(props: ModelViewProps) {
  const { entry, gltf, deviceId } = props;
  const invalidate = useThree((s) => s.invalidate);
  const instance = useMemo(
    () => new DeviceInstance(gltf, entry),
    // Rebuilt only when the settings that shape the instance change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [
      gltf,
      entry.body.height,
      entry.screenMesh,
      entry.screenUvFlip,
      entry.cover,
      entry.modelRotation,
      entry.model,
      entry.hinge,
      entry.fold,
    ],
  );
  useEffect(() => () => instance.dispose(), [instance]);
  const { onInstance } = props;
  useLayoutEffect(() => {
    onInstance?.(instance);
    return () => onInstance?.(null);
  }, [instance, onInstance]);

  useLayoutEffect(() => {
    instance.setClay(props.clay, props.clayColor);
    instance.setColor(props.color);
    instance.setGlass(props.glass);
    instance.setScreenTexture(props.screen);
    instance.setCoverTexture(props.cover);
    instance.setCastShadow(props.castShadow);
    invalidate();
  }, [
    instance,
    props.clay,
    props.clayColor,
    props.color,
    props.glass,
    props.screen,
    props.cover,
    props.castShadow,
    invalidate,
  ]);

  useLayoutEffect(() => {
    instance.setLid(props.lid);
    invalidate();
  }, [instance, props.lid, invalidate]);

  useEffect(() => {
    if (!deviceId) return;
    return register(RenderRegistry.hinges, deviceId, (v: number) => instance.setLid(v));
  }, [deviceId, instance]);

  return <primitive object={instance.root} />;
});
