// Geometry helpers shared by every device: rounded outlines, bevelled slabs.
import { ExtrudeGeometry, Shape, Vector2 } from "three";

/**
 * A rounded rectangle centred on the origin in the XY plane, as a polygon with
 * `pointsPerCorner` points on each circular corner (counter-clockwise).
 */
export function roundedRect(
  width: number,
  height: number,
  radius: number,
  pointsPerCorner = 8,
): Shape {
  const r = Math.max(0, Math.min(radius, width / 2, height / 2));
  const n = Math.max(1, pointsPerCorner);
  const corners: [number, number, number][] = [
    [width / 2 - r, -height / 2 + r, -Math.PI / 2],
    [width / 2 - r, height / 2 - r, 0],
    [-width / 2 + r, height / 2 - r, Math.PI / 2],
    [-width / 2 + r, -height / 2 + r, Math.PI],
  ];
  const points: Vector2[] = [];
  for (const [cx, cy, start] of corners) {
    for (let i = 0; i < n; i++) {
      const a = start + (n === 1 ? 0.25 : i / (n - 1)) * (Math.PI / 2);
      points.push(new Vector2(cx + r * Math.cos(a), cy + r * Math.sin(a)));
    }
  }
  return new Shape(points);
}

/**
 * A slab of width × height × depth with rounded corners and bevelled edges,
 * centred on the origin, its front face towards +Z.
 */
export function roundedSlab(
  width: number,
  height: number,
  depth: number,
  radius: number,
  bevel = Math.min(depth * 0.3, radius * 0.8, 0.3),
  pointsPerCorner = 8,
): ExtrudeGeometry {
  const b = Math.max(0.0005, Math.min(bevel, depth / 2 - 0.0005));
  const shape = roundedRect(
    width - 2 * b,
    height - 2 * b,
    Math.max(radius - b, 0.001),
    pointsPerCorner,
  );
  const g = new ExtrudeGeometry(shape, {
    depth: Math.max(depth - 2 * b, 0.0001),
    bevelEnabled: true,
    bevelThickness: b,
    bevelSize: b,
    bevelSegments: 3,
    curveSegments: 1,
    steps: 1,
  });
  g.translate(0, 0, -depth / 2 + b);
  g.computeVertexNormals();
  return g;
}
