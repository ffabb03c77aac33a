/**
 * Layer order of devices. There is no order field: devices are ordered front to back by their z
 * coordinate, largest first, ties broken by list position, and reordering moves a device in depth.
 */
import type { Device } from "./project";

/** "topo" to the front, "fundo" to the back, "frente" one step forward, "tras" one step back. */
export type LayerMove = "topo" | "fundo" | "frente" | "tras";

/** Depth between neighbours after a reorder, in scene units. */
export const LAYER_STEP = 2;

/** Devices front to back. */
export function layerOrder<T extends Pick<Device, "position">>(devices: readonly T[]): T[] {
  return devices
    .map((device, index) => ({ device, index }))
    .sort((a, b) => b.device.position[2] - a.device.position[2] || a.index - b.index)
    .map((entry) => entry.device);
}

/**
 * Moves a device to a place of the front-to-back order (an index, clamped, or a step) by changing
 * z values in place. Moving nowhere, past either end, or with no other device does nothing.
 */
export function moveInLayerOrder(
  devices: Pick<Device, "id" | "position">[],
  deviceId: string,
  to: { index: number } | { step: LayerMove },
): void {
  const order = layerOrder(devices);
  const current = order.findIndex((d) => d.id === deviceId);
  if (current < 0) return;
  const moving = order[current];
  const others = order.filter((d) => d !== moving);
  const last = others.length;

  let place: number;
  if ("index" in to) {
    if (!Number.isFinite(to.index)) return;
    place = Math.min(last, Math.max(0, Math.trunc(to.index)));
  } else {
    place = { topo: 0, fundo: last, frente: current - 1, tras: current + 1 }[to.step];
    if (place < 0 || place > last) return;
  }
  if (place === current) return;

  const prev = others[place - 1];
  const next = others[place];
  if (!prev && !next) return;
  if (!prev) {
    moving.position[2] = next.position[2] + LAYER_STEP;
  } else if (!next) {
    moving.position[2] = prev.position[2] - LAYER_STEP;
  } else {
    const gap = prev.position[2] - next.position[2];
    if (gap < LAYER_STEP) {
      const push = LAYER_STEP - gap;
      for (let i = place; i < others.length; i++) others[i].position[2] -= push;
    }
    moving.position[2] = prev.position[2] - LAYER_STEP / 2;
  }
}
