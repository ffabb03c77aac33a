import type { ReactNode } from "react";

/** The "Tela" tab of the inspector: the device's screen panels. */
export function ScreenTab({ deviceId }: { deviceId: string }): ReactNode {
  void deviceId;
  return null;
}
