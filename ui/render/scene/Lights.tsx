/* eslint-disable react-hooks/immutability -- three.js objects are imperative; this component owns and poses them. */
import { useThree } from "@react-three/fiber";
import { useEffect, useLayoutEffect, useMemo } from "react";
import { Color, DirectionalLight, RectAreaLight, VSMShadowMap, type WebGLRenderer } from "three";
import { RectAreaLightUniformsLib } from "three/examples/jsm/lights/RectAreaLightUniformsLib.js";
import type { Environment, Light } from "../../model/project";
import {
  environmentRotationFor,
  keyLightIntensity,
  lightPosition,
  shadowCameraBox,
  softboxIntensity,
  softboxSize,
} from "../lights";
import { renderQuality, shadowBlurRadius } from "../quality";
import { register, RenderRegistry } from "../registry";
import { markStart } from "../startMarks";
import { studioEnvironmentMap } from "../environmentMap";

const areaTablesReady = new WeakSet<WebGLRenderer>();

/** Area lights need their lookup tables once per renderer, before the first is drawn. */
export function ensureAreaLightTables(gl: WebGLRenderer): void {
  if (areaTablesReady.has(gl)) return;
  RectAreaLightUniformsLib.init();
  areaTablesReady.add(gl);
}

/** Poses one light's softbox and key light for a light distance d. */
export function poseLightRig(
  light: Light,
  d: number,
  softbox: RectAreaLight,
  key: DirectionalLight,
): void {
  const p = lightPosition(light, d);
  const color = safeColor(light.color);
  key.position.copy(p);
  key.target.position.set(0, 0, 0);
  key.target.updateMatrixWorld();
  key.color.copy(color);
  key.intensity = keyLightIntensity(light);
  softbox.position.copy(p);
  softbox.lookAt(0, 0, 0);
  softbox.color.copy(color);
  softbox.intensity = softboxIntensity(light);
  softbox.width = softbox.height = softboxSize(light, d);
  softbox.updateMatrixWorld();
  if (key.castShadow) {
    const box = shadowCameraBox(d);
    const cam = key.shadow.camera;
    if (cam.far !== box.far || cam.right !== box.right) {
      Object.assign(cam, box);
      cam.updateProjectionMatrix();
    }
  }
}

export function safeColor(hex: string): Color {
  return /^#[0-9a-f]{6}$/i.test(hex) ? new Color(hex) : new Color("#ffffff");
}

function LightRig({
  light,
  distance,
  castShadow,
}: {
  light: Light;
  distance: number;
  castShadow: boolean;
}) {
  const invalidate = useThree((s) => s.invalidate);
  const { softbox, key } = useMemo(() => {
    const softbox = new RectAreaLight();
    const key = new DirectionalLight();
    return { softbox, key };
  }, []);

  useLayoutEffect(() => {
    key.castShadow = castShadow;
    if (castShadow) {
      const q = renderQuality();
      key.shadow.mapSize.set(q.shadowMapSize, q.shadowMapSize);
      key.shadow.bias = -0.0002;
      key.shadow.normalBias = 0.05;
      // The blur radius counts shadow-map texels; keep its reach when the map is smaller.
      key.shadow.radius = shadowBlurRadius(q.shadowMapSize);
      key.shadow.blurSamples = q.shadowBlurSamples;
    }
    invalidate();
  }, [castShadow, key, invalidate]);

  useLayoutEffect(() => {
    poseLightRig(light, distance, softbox, key);
    invalidate();
  }, [light, distance, softbox, key, invalidate, castShadow]);

  useEffect(() => {
    const a = register(RenderRegistry.softboxes, light.id, softbox);
    const b = register(RenderRegistry.keyLights, light.id, key);
    return () => {
      a();
      b();
    };
  }, [light.id, softbox, key]);

  useEffect(
    () => () => {
      key.dispose();
      softbox.dispose();
    },
    [key, softbox],
  );

  return (
    <>
      <primitive object={softbox} />
      <primitive object={key} />
      <primitive object={key.target} />
    </>
  );
}

/** The studio environment and one rig per project light. */
export function Lights({
  environment,
  lights,
  distance,
}: {
  environment: Environment;
  lights: Light[];
  distance: number;
}) {
  const gl = useThree((s) => s.gl);
  const scene = useThree((s) => s.scene);
  const invalidate = useThree((s) => s.invalidate);

  useLayoutEffect(() => {
    markStart("luzes montadas");
    ensureAreaLightTables(gl);
    gl.shadowMap.enabled = true;
    gl.shadowMap.type = VSMShadowMap;
    const environment = studioEnvironmentMap(gl);
    markStart("ambiente gerado");
    scene.environment = environment.texture;
    invalidate();
    return () => {
      if (scene.environment === environment.texture) scene.environment = null;
      environment.dispose();
    };
  }, [gl, scene, invalidate]);

  const first = lights[0];
  useLayoutEffect(() => {
    scene.environmentIntensity = Number.isFinite(environment.intensity)
      ? environment.intensity
      : 2.2;
    scene.environmentRotation.copy(environmentRotationFor(first, environment.rotation));
    invalidate();
  }, [scene, environment.intensity, environment.rotation, first, invalidate]);

  return (
    <>
      {lights.map((l, i) => (
        <LightRig key={l.id} light={l} distance={distance} castShadow={i === 0} />
      ))}
    </>
  );
}
