import { BoxGeometry, Group, Mesh, MeshBasicMaterial } from "three";
import { expect, it } from "vitest";
import { deviceLocalBox } from "./deviceBox";

// A 2 × 4 × 0.2 body inside a device group, the group turned as a user turns a device: the box
// in the group's own frame stays the body's, whatever the turn.
it.each([
  ["not turned", [0, 0, 0]],
  ["turned 10° about Z", [0, 0, 10]],
  ["turned about every axis", [25, -40, 10]],
])("measures the body itself when %s", (_, degrees) => {
  const group = new Group();
  group.rotation.set(...(degrees.map((d) => (d * Math.PI) / 180) as [number, number, number]));
  group.position.set(0, -6, 0);
  group.scale.setScalar(0.8);
  const inner = new Group();
  inner.scale.setScalar(3);
  inner.add(new Mesh(new BoxGeometry(2, 4, 0.2), new MeshBasicMaterial()));
  group.add(inner);
  const box = deviceLocalBox(group)!;
  for (const [got, want] of [
    [box.min.toArray(), [-3, -6, -0.3]],
    [box.max.toArray(), [3, 6, 0.3]],
  ])
    got.forEach((v, i) => expect(v).toBeCloseTo(want[i]!, 6));
});
