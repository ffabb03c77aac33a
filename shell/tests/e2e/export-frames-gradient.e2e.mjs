import { framesSpec } from "./export-frames.mjs";

// The device family on a gradient.
export default framesSpec("familia-gradiente");
