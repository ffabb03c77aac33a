import { DeviceModelSwitch } from "./DeviceModelSwitch";
import { FrameFormatPicker } from "./FrameFormatPicker";

/** The two pills above the frame's left end. */
export function FramePickers() {
  return (
    <>
      <DeviceModelSwitch />
      <FrameFormatPicker />
    </>
  );
}
