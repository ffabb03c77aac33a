/* eslint-disable react-hooks/immutability -- three.js objects are imperative; this component owns and poses them. */
import { useThree } from "@react-three/fiber";
import { useEditorStore } from "../../bindings/stores";
import { useEffect, useLayoutEffect, useMemo } from "react";
import { PerspectiveCamera, PlaneGeometry, ShadowMaterial } from "three";
import { evaluateProject, type EvaluatedScene } from "../../model/animation";
import { findDeviceModel } from "../../model/catalog";
import { groundShadow, lightDistance, sceneRadius, type BodyLookup } from "../lights";
import { RenderRegistry } from "../registry";
import { DeviceView } from "./DeviceView";
import { Lights } from "./Lights";

export const bodyOf: BodyLookup = (id) => findDeviceModel(id)?.body;

const DEG = Math.PI / 180;

/** Poses a perspective camera as the project's camera says; bad numbers leave it where it was. */
export function poseCamera(camera: PerspectiveCamera, c: EvaluatedScene["camera"]): void {
  const ok = (v: readonly number[]) => v.length === 3 && v.every(Number.isFinite);
  if (ok(c.position)) camera.position.set(c.position[0], c.position[1], c.position[2]);
  if (ok(c.rotation))
    camera.rotation.set(c.rotation[0] * DEG, c.rotation[1] * DEG, c.rotation[2] * DEG, "XYZ");
  if (Number.isFinite(c.fov) && c.fov > 0 && c.fov < 180) camera.fov = c.fov;
  camera.near = 0.1;
  camera.far = 500;
  camera.updateProjectionMatrix();
  camera.updateMatrixWorld();
}

export function useSceneAtPlayhead(): EvaluatedScene {
  const project = useEditorStore((s) => s.project);
  const playhead = useEditorStore((s) => s.playhead);
  return useMemo(() => evaluateProject(project, playhead), [project, playhead]);
}

function GroundShadow({ scene }: { scene: EvaluatedScene }) {
  const ground = groundShadow(scene.devices, bodyOf);
  const { geometry, material } = useMemo(
    () => ({
      geometry: new PlaneGeometry(240, 240),
      // A shadow catcher only darkens: it must never hide what is drawn after it.
      material: new ShadowMaterial({ transparent: true, depthWrite: false }),
    }),
    [],
  );
  useEffect(
    () => () => {
      geometry.dispose();
      material.dispose();
    },
    [geometry, material],
  );
  if (!ground) return null;
  material.opacity = ground.opacity;
  return (
    <mesh
      geometry={geometry}
      material={material}
      position={[0, ground.height, 0]}
      rotation-x={-Math.PI / 2}
      receiveShadow
      userData={{ ground: true }}
    />
  );
}

/** The scene as exports draw it: camera, lights and environment, devices and ground shadow. */
export function SceneRoot() {
  const scene = useSceneAtPlayhead();
  const three = useThree();
  const { gl, camera, invalidate, size } = three;

  useLayoutEffect(() => {
    poseCamera(camera as PerspectiveCamera, scene.camera);
    invalidate();
  }, [camera, scene.camera, invalidate, size]);

  useEffect(() => {
    RenderRegistry.state = {
      gl,
      scene: three.scene,
      camera,
      size: { width: size.width, height: size.height },
      frameloop: three.frameloop,
      setFrameloop: three.setFrameloop,
      renderNow: () => three.advance(performance.now(), true),
      invalidate,
      setSize: three.setSize,
    };
  });
  useEffect(
    () => () => {
      RenderRegistry.state = null;
    },
    [],
  );

  const distance = lightDistance(sceneRadius(scene.devices, bodyOf));
  return (
    <>
      <Lights environment={scene.environment} lights={scene.lights} distance={distance} />
      {scene.devices.map((d) => (
        <DeviceView key={d.id} device={d} />
      ))}
      <GroundShadow scene={scene} />
    </>
  );
}
