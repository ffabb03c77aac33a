/* eslint-disable react-hooks/immutability -- three.js objects are imperative; this component owns and poses them. */
import { useEffect, useMemo } from "react";
import {
  Color,
  ExtrudeGeometry,
  MeshBasicMaterial,
  MeshPhysicalMaterial,
  Shape,
  ShapeGeometry,
  type Texture,
} from "three";
import type { DeviceModel } from "../../model/catalog";
import { glassMaterial } from "../models/instance";

function roundedRect(w: number, h: number, r: number): Shape {
  const s = new Shape();
  const x = -w / 2;
  const y = -h / 2;
  s.moveTo(x + r, y);
  s.lineTo(x + w - r, y);
  s.quadraticCurveTo(x + w, y, x + w, y + r);
  s.lineTo(x + w, y + h - r);
  s.quadraticCurveTo(x + w, y + h, x + w - r, y + h);
  s.lineTo(x + r, y + h);
  s.quadraticCurveTo(x, y + h, x, y + h - r);
  s.lineTo(x, y + r);
  s.quadraticCurveTo(x, y, x + r, y);
  return s;
}

/** A rounded slab with a screen, for catalog entries that have no model file. */
export function GenericShape({
  entry,
  color,
  clay,
  clayColor,
  castShadow,
  glass,
  screen,
}: {
  entry: DeviceModel;
  color: string;
  clay: boolean;
  clayColor: string;
  castShadow: boolean;
  glass: boolean;
  screen: Texture | null;
}) {
  const { width, height, depth, cornerRadius } = entry.body;
  const bezel = entry.bezel;
  const geometries = useMemo(() => {
    const b = Math.min(depth * 0.16, 0.14);
    const body = new ExtrudeGeometry(
      roundedRect(width, height, Math.min(cornerRadius, width / 2, height / 2)),
      {
        depth: Math.max(0.001, depth - 2 * b),
        bevelEnabled: true,
        bevelThickness: b,
        bevelSize: b,
        bevelSegments: 6,
        curveSegments: 32,
        steps: 1,
      },
    );
    body.translate(0, 0, -depth / 2 + b);
    body.computeVertexNormals();
    const sw = width - 2 * bezel;
    const sh = height - 2 * bezel;
    const screenGeometry = new ShapeGeometry(
      roundedRect(sw, sh, Math.max(cornerRadius - bezel, 0.1)),
      32,
    );
    const pos = screenGeometry.getAttribute("position");
    const uv = screenGeometry.getAttribute("uv");
    for (let i = 0; i < pos.count; i++) uv.setXY(i, pos.getX(i) / sw + 0.5, pos.getY(i) / sh + 0.5);
    return { body, screenGeometry };
  }, [width, height, depth, cornerRadius, bezel]);
  useEffect(
    () => () => {
      geometries.body.dispose();
      geometries.screenGeometry.dispose();
    },
    [geometries],
  );

  const materials = useMemo(
    () => ({
      backing: new MeshPhysicalMaterial({
        color: new Color("#08080a"),
        roughness: 0.35,
        metalness: 0,
      }),
      media: new MeshBasicMaterial({ toneMapped: false }),
      glass: glassMaterial(false),
      body: new MeshPhysicalMaterial(),
    }),
    [],
  );
  useEffect(() => () => Object.values(materials).forEach((m) => m.dispose()), [materials]);

  if (clay)
    materials.body.setValues({
      color: new Color(clayColor),
      roughness: 0.85,
      metalness: 0,
      clearcoat: 0,
    });
  else
    materials.body.setValues({
      color: new Color(color),
      roughness: 0.25,
      metalness: 0.95,
      clearcoat: 0.5,
      clearcoatRoughness: 0.12,
    });
  materials.media.map = screen;
  materials.media.color.set(screen ? "#ffffff" : "#15151a");
  materials.media.needsUpdate = true;

  return (
    <group>
      <mesh
        geometry={geometries.body}
        material={materials.body}
        castShadow={castShadow}
        receiveShadow
      />
      <mesh
        geometry={geometries.screenGeometry}
        material={materials.backing}
        position-z={depth / 2 + 0.002}
      />
      <mesh
        geometry={geometries.screenGeometry}
        material={materials.media}
        position-z={depth / 2 + 0.005}
      />
      {glass && (
        <mesh
          geometry={geometries.screenGeometry}
          material={materials.glass}
          position-z={depth / 2 + 0.008}
          renderOrder={2}
        />
      )}
    </group>
  );
}
