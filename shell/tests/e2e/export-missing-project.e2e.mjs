// No project on the command line: the scene never leaves the home screen.
import { exportSpec } from "./export-headless.mjs";

export default exportSpec(null);
