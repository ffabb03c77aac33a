import { framesSpec } from "./export-frames.mjs";

// The phone on a transparent background, raised above the centre so that the picture is
// far from its own mirror image.
export default framesSpec("telefone-girando", (project) => {
  project.devices[0].position[1] += 3;
});
