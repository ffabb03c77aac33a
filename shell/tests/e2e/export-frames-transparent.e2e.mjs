import { framesSpec } from "./export-frames.mjs";

// The phone on a transparent background.
export default framesSpec("telefone-girando");
