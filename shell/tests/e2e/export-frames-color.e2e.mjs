import { framesSpec } from "./export-frames.mjs";

// The laptop on a solid colour background.
export default framesSpec("notebook-abrindo");
