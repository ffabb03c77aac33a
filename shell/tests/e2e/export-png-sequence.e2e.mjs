import { exportSpec } from "./export-headless.mjs";

export default exportSpec("png-sequence");
