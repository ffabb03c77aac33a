// The desktop shell, seen from the web interface.
export { inDesktopShell, invoke, listen, ShellError, windowLabel } from "./bridge";
export type { BinaryBody, InvokeOptions, JsonArgs, Unlisten } from "./bridge";
export * from "./commands";
export * from "./plugins";
export * from "./types";
export { warmUpMedia } from "./media";
export { pickImage, pickImageFile, UNREADABLE_IMAGE } from "./imagePicker";
export * from "./updater";
